// Ambrel.Update as the scripts see it: the boot driver runs its tasks, callbacks get plain
// values, and misuse is a script error with the reason.
#include <gmock/gmock.h>

#include "tests/support/chain_fixture.h"
#include "tests/update/update_fixture.h"

using namespace chain_test;
using ::testing::HasSubstr;

// Adds nothing to the chain fixture but a suite name of its own.
class UpdateScripts : public ChainTest {};

// Runs the whole update from one script chunk: two misuses caught by pcall, then a check whose
// callback starts the apply. Results land in script globals, which the C++ side polls and reads
// once frames have run.
TEST_F(UpdateScripts, ACheckAndAnApplyReportThroughScriptFunctions) {
    testing_support::TempDir dir;
    const fs::path served = dir.path() / "served";
    update_test::Signer signer;
    // The first file is 10 bytes and the second 50000, which is where the 50010 expected of the
    // last progress mark comes from.
    const update_test::Files files = {{"lua/game/x.lua", "return 'x'"},
                                      {"art/a.bin", update_test::noise(50000, 1)}};
    update_test::writeFiles(served / "r", files);
    update_test::writeAll(
        served / "r/release.json",
        update_test::envelope(signer, "k1", update_test::manifestText("1.2.0", files)));
    update_test::FaultServer server(served);
    startPlatform(engine::RuntimePlatform::IPhone);
    engine->loadScene("InitScene");
    ASSERT_TRUE(runUntilStarted());
    // The early Apply comes before Check is even called, so its error is raised at the call itself
    // and pcall can keep it. The update object stays in the global u, which keeps it reachable
    // while later frames run its tasks.
    host()->LuaDoString("u = Ambrel.Update.New(" + luaPath(dir.path() / "hot") +
                        ", '1.0.0')\n"
                        "u:AddKey('k1', '" +
                        signer.publicKey() +
                        "')\n"
                        "u:Boot()\n"
                        "okEarly, errEarly = pcall(u.Apply, u, nil, nil)\n"
                        "okBad, errBad = pcall(Ambrel.Update.New, '/x', 'not a version')\n"
                        "marks = {}\n"
                        "u:Check('" +
                        server.url("/r/release.json") +
                        "', function(status, text)\n"
                        "  checked = status .. ' ' .. text\n"
                        "  u:Apply(function(done, total, file)\n"
                        "    marks[#marks + 1] = {done, total, file}\n"
                        "  end, function(ok, text) applied = tostring(ok) .. ' ' .. text end)\n"
                        "end)\n"
                        "function lastMark() local m = marks[#marks]; return m[1], m[2], m[3] end");
    EXPECT_FALSE(global("okEarly").asBool());
    EXPECT_THAT(global("errEarly").asString(), HasSubstr("Check found none"));
    EXPECT_FALSE(global("okBad").asBool());
    EXPECT_THAT(global("errBad").asString(), HasSubstr("not dotted numbers"));
    // The final callback sets applied, so the loop stops on success and failure alike. At most
    // 2000 steps of 0.02 advance the engine by 40 in all; if nothing arrived by then, the checks
    // below fail.
    for (int i = 0; i < 2000 && global("applied").isNil(); ++i) {
        engine::waitForNetwork(0.005);
        engine->step(0.02);
    }
    EXPECT_EQ(global("checked").asString(), "available 1.2.0");
    EXPECT_EQ(global("applied").asString(), "true 1.2.0");
    auto last = scriptAll("lastMark");
    // An assert, not an expect, because the lines below index into the result.
    ASSERT_EQ(last.size(), 3u);
    EXPECT_EQ(last[0].asNumber(), 50010);
    EXPECT_EQ(last[1].asNumber(), 50010);
    // Copies the two properties into globals, where global() can read them.
    host()->LuaDoString("dir, version = u.CurrentDir, u.InstalledVersion");
    EXPECT_EQ(global("version").asString(), "1.2.0");
    // The relative path is appended without a separator, so this also relies on CurrentDir ending
    // in one.
    EXPECT_EQ(update_test::readAll(global("dir").asString() + "lua/game/x.lua"), "return 'x'");
}
