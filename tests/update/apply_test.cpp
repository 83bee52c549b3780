// Applying a release against a server that misbehaves: what arrives is kept and continued,
// transient failures are retried, a wrong file is fetched once more, and the switch happens
// only when everything is in.
#include <gmock/gmock.h>

#include <random>

#include "tests/update/update_fixture.h"

using namespace update_test;
using ::testing::HasSubstr;

namespace {

// The seed changes main.lua and the two noise files, while the empty file and the one with the
// non-ASCII path are the same in every release. The sizes of the noise files do not depend on the
// seed.
Files release(unsigned seed) {
    return {{"lua/game/main.lua", "return " + std::to_string(seed)},
            {"art/big.bin", noise(300000, seed)},
            {"art/other.bin", noise(120000, seed + 1)},
            {"art/empty.txt", ""},
            {"文字/名字 1.txt", "unicode and a space"}};
}

}  // namespace

class UpdateApply : public UpdateTest {};

// The order is fixed: check has to find a release before apply has anything to install.
TEST_F(UpdateApply, AReleaseArrivesWholeWithByteProgressAndBecomesCurrent) {
    const Files files = release(1);
    auto u = open();
    ASSERT_EQ(check(*u, publish("1.0.1", files)).first, "available");
    auto a = apply(*u);
    ASSERT_TRUE(a.ok) << a.text;
    EXPECT_EQ(a.text, "1.0.1");
    EXPECT_EQ(u->installedVersion(), "1.0.1");
    EXPECT_EQ(installedFiles(*u), files);
    // An assertion and not an expectation, because back() below is undefined on an empty vector.
    ASSERT_FALSE(a.progress.empty());
    std::uint64_t total = 0;
    for (const auto& [p, b] : files) total += b.size();
    // Equal neighbours are allowed, so a report may repeat a count, but a retry or resume must not
    // make it fall.
    for (std::size_t i = 1; i < a.progress.size(); ++i)
        EXPECT_GE(a.progress[i].done, a.progress[i - 1].done);
    EXPECT_EQ(a.progress.back().done, total);
    EXPECT_EQ(a.progress.back().total, total);
    EXPECT_FALSE(fs::exists(root / "staging" / "1.0.1"));
}

// Each case publishes a new version, lets the server misbehave on big.bin alone, and compares the
// bytes sent with a limit, so that a download that succeeds by starting over needlessly still
// fails.
TEST_F(UpdateApply, FaultsOfTheNetworkCostTimeNotBytes) {
    const std::uint64_t big = release(0).at("art/big.bin").size();
    std::mt19937 pick(::testing::UnitTest::GetInstance()->random_seed());
    // The range leaves at least one byte sent and one missing, so the body is really cut. The seed
    // comes from googletest, so a failing cut can be reproduced with the same seed.
    const int cut = int(std::uniform_int_distribution<>(1, int(big) - 1)(pick));
    struct Case {
        const char* what;
        nlohmann::json faults;  // for /1.0.x/art/big.bin
        bool ok;
        const char* says;  // of the failure
        // One full transfer is 1, and the extra 0.05 is slack. With ranges ignored after a cut at
        // 200000, 200000 + 300000 bytes are sent, about 1.67 sizes, hence 1.7. A wrong file costs
        // two full transfers, hence 2.05.
        double maxServed;  // bytes of big.bin sent, in files' sizes
    } cases[] = {
        {"a body cut at a random byte resumes", {"cut:" + std::to_string(cut)}, true, "", 1.05},
        {"two cuts in a row", {"cut:1000", "cut:50000"}, true, "", 1.05},
        {"503 then success", {"status:503", "status:502"}, true, "", 1.05},
        {"a stalled server times out, then resumes", {"stall"}, true, "", 1.05},
        {"a server ignoring ranges starts over", {"cut:200000", "noranges"}, true, "", 1.7},
        {"a wrong file is fetched once more", {"wrong"}, true, "", 2.05},
        {"twice wrong fails", {"wrong", "wrong"}, false, "wrong file from the server", 2.05},
        {"a missing file fails at once", {"status:404"}, false, "HTTP 404", 0.05},
        {"the last attempt's failure is told",
         {"status:503", "status:503", "status:503", "status:503", "status:503"},
         false,
         "gave up on art/big.bin after 5 attempts: HTTP 503",
         0.05},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Other bytes each time: a file the current release holds would not be fetched.
        const Files files = release(100 + unsigned(n));
        // n is raised here, after the seed was taken: the first case uses seed 100 and version
        // 1.0.1. Versions must keep rising, because a check reports the same version as up to
        // date.
        const std::string version = "1.0." + std::to_string(++n);
        const std::string url = publish(version, files);
        faults({{"/" + version + "/art/big.bin", c.faults}});
        auto u = open();
        ASSERT_EQ(check(*u, url).first, "available");
        // Counted after the check, so that the manifest is not part of the sum.
        const std::uint64_t before = bytesServed();
        auto a = apply(*u);
        const double sent = double(bytesServed() - before);
        EXPECT_EQ(a.ok, c.ok) << a.text;
        if (c.ok) {
            EXPECT_EQ(u->installedVersion(), version);
            EXPECT_EQ(installedFiles(*u), files);
        } else {
            EXPECT_THAT(a.text, HasSubstr(c.says));
            EXPECT_EQ(u->lastFailure(), a.text);
            EXPECT_NE(u->installedVersion(), version);
        }
        // The counter covers the whole server, so other.bin is allowed for in full, with 200 bytes
        // for the small files. A limit of 1.05 thus comes to 315000 + 120200 = 435200 bytes.
        const double others = double(files.at("art/other.bin").size() + 200);
        EXPECT_LE(sent, c.maxServed * double(big) + others) << "bytes served " << sent;
    }
}

TEST_F(UpdateApply, TimeoutsAndDeadlinesComeFromTheCaller) {
    auto u = open();
    u->settings.attempts = 2;
    // With no minimum speed and a stall timeout of 100 s, the 1 s deadline is what ends each
    // attempt.
    u->settings.fetch.lowSpeedBytes = 0;
    u->settings.fetch.stallTimeout = 100;
    u->settings.fetch.deadline = 1;
    const std::string url = publish("1.0.1", release(3));
    faults({{"/1.0.1/art/big.bin", {"stall", "stall"}}});
    ASSERT_EQ(check(*u, url).first, "available");
    const double start = engine.time().time;
    auto a = apply(*u);
    EXPECT_FALSE(a.ok);
    EXPECT_THAT(a.text, HasSubstr("not done within 1 s"));
    // Two attempts of 1 s each and the pause between them must fit in 5 s of engine time, far
    // below the stall timeout.
    EXPECT_LT(engine.time().time - start, 5);
}

TEST_F(UpdateApply, AFailedStartRollsBackAndAConfirmedOneLetsThePreviousGo) {
    const Files v1 = release(4), v2 = release(5);
    {
        // Each block stands for one run of the game: the updater goes away at its end, and the
        // next open() on the same root acts as a restart.
        auto u = open();
        ASSERT_EQ(check(*u, publish("1.0.1", v1)).first, "available");
        ASSERT_TRUE(apply(*u).ok);
    }
    {
        auto u = open();  // the restart on it: confirmed, so it stays
        EXPECT_EQ(u->installedVersion(), "1.0.1");
        u->Confirm();
        ASSERT_EQ(check(*u, publish("1.0.2", v2)).first, "available");
        ASSERT_TRUE(apply(*u).ok);
    }
    {
        auto u = open();  // 1.0.2's first start, which never confirms
        EXPECT_EQ(u->installedVersion(), "1.0.2");
        EXPECT_EQ(installedFiles(*u), v2);
        EXPECT_TRUE(fs::exists(root / "versions" / "1.0.1"));  // kept until 1.0.2 has started
    }
    // The second start of 1.0.2 without a Confirm in between is what triggers the rollback.
    auto u = open();
    EXPECT_EQ(u->rolledBackFrom(), "1.0.2");
    EXPECT_THAT(u->lastFailure(),
                HasSubstr("1.0.2 did not complete its first start; back on 1.0.1"));
    EXPECT_EQ(u->installedVersion(), "1.0.1");
    EXPECT_EQ(installedFiles(*u), v1);
    EXPECT_FALSE(fs::exists(root / "versions" / "1.0.2"));
    // The manifest on the server is still validly signed and newer than 1.0.1. It is refused
    // because the failed version is remembered across the rollback.
    EXPECT_THAT(check(*u, server->url("/1.0.2/release.json")).second,
                HasSubstr("failed its first start here before"));
    // A fixed release goes through, and once it has started the one before it goes.
    ASSERT_EQ(check(*u, publish("1.0.3", v2)).first, "available");
    ASSERT_TRUE(apply(*u).ok);
    auto next = open();
    // Until this call 1.0.1 is kept as the release to fall back on.
    next->Confirm();
    EXPECT_EQ(next->installedVersion(), "1.0.3");
    EXPECT_FALSE(fs::exists(root / "versions" / "1.0.1"));
}

TEST_F(UpdateApply, UnchangedFilesAreTakenFromTheCurrentReleaseNotFetched) {
    Files v1 = release(6), v2 = v1;
    v2["lua/game/main.lua"] = "return 'changed'";
    auto u = open();
    ASSERT_EQ(check(*u, publish("1.0.1", v1)).first, "available");
    ASSERT_TRUE(apply(*u).ok);
    auto again = open();
    again->Confirm();
    ASSERT_EQ(check(*again, publish("1.0.2", v2)).first, "available");
    const std::uint64_t before = bytesServed();
    ASSERT_TRUE(apply(*again).ok);
    // Only main.lua differs, at 16 bytes. Fetching even other.bin again would send 120000, so 1000
    // separates the two outcomes clearly.
    EXPECT_LT(bytesServed() - before, 1000u);
    EXPECT_EQ(installedFiles(*again), v2);
}
