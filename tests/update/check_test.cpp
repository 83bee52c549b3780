// What a check refuses: every way a served manifest may be forged, replayed or malformed, each
// with its reason and nothing installed.
#include <gmock/gmock.h>

#include "src/update/version.h"
#include "tests/update/update_fixture.h"

using namespace update_test;
using ::testing::HasSubstr;

TEST(UpdateVersions, CompareAsNumbersAndRefuseOtherText) {
    using Ambrel::update::compareVersions;
    using Ambrel::update::isVersion;
    // Compared as text, "1.0.10" would come before "1.0.9". Missing parts count as zero, so 1.0
    // equals 1.0.0, and an earlier part outweighs later ones, so 0.9.99 stays below 1.0.
    EXPECT_GT(compareVersions("1.0.10", "1.0.9"), 0);
    EXPECT_EQ(compareVersions("1.0", "1.0.0"), 0);
    EXPECT_LT(compareVersions("0.9.99", "1.0"), 0);
    // Versions become directory names under the root, so slashes and dots that climb must not
    // pass. The last text is all digits and is refused for its length.
    for (const char* bad : {"", "1..0", "1.0.", ".1", "1.0-beta", "../1", "1/0", "1234567890"})
        EXPECT_FALSE(isVersion(bad)) << bad;
}

class UpdateCheck : public UpdateTest {};

TEST_F(UpdateCheck, ForgedReplayedAndMalformedManifestsAreRefused) {
    const Files files = {{"lua/a.lua", "return 1"}};
    const std::string text = manifestText("1.0.1", files);
    // A second key pair that signs under the known id "k1", so the key is found and only the
    // signature itself can give the forgery away.
    Signer other;
    struct Case {
        const char* what;
        std::string served;
        // A part of the expected reason. It ties each row to its own check, since a manifest
        // refused for another reason would also report "refused".
        const char* says;
    } cases[] = {
        {"unsigned", text, "not signed"},
        {"tampered on the way", "", "signature does not match"},  // made below
        {"signed by a stranger", envelope(other, "k1", text), "signature does not match"},
        {"unknown key", envelope(signer, "k9", text),
         "key \"k9\", which this package does not hold"},
        {"older version", envelope(signer, "k1", manifestText("0.9.0", files)), "older than"},
        {"climbing path", envelope(signer, "k1", manifestText("1.0.1", {{"../x.lua", "x"}})),
         "leads outside"},
        {"absolute path", envelope(signer, "k1", manifestText("1.0.1", {{"/etc/x", "x"}})),
         "leads outside"},
        {"size of the wrong type",
         envelope(signer, "k1",
                  R"({"version":"1.0.1","files":[{"path":"a","size":"x","sha256":")" +
                      sha256Hex("a") + R"("}]})"),
         "\"size\" must be a whole number"},
        {"version that is no version", envelope(signer, "k1", manifestText("1.0.1/../../x", files)),
         "not dotted numbers"},
        {"newer shell needed", envelope(signer, "k1", manifestText("1.0.1", files, "9.0")),
         "needs shell 9.0"},
        {"not JSON", "<html>", "not JSON"},
    };
    // A signed manifest whose signed text was changed on the way: one byte of the size.
    {
        nlohmann::json j = nlohmann::json::parse(envelope(signer, "k1", text));
        std::string m = j["manifest"];
        // The file "return 1" is 8 bytes long, and the searched text happens to be 8 characters
        // too, which is the count replaced. If the pattern were not found, replace would throw
        // instead of leaving the manifest unchanged.
        m.replace(m.find("\"size\":8"), 8, "\"size\":9");
        j["manifest"] = m;
        // The index must follow the "tampered on the way" row if rows are added or moved above it.
        cases[1].served = j.dump();
    }
    // One updater serves all the rows, so a refused manifest must also leave nothing behind that
    // changes the answer to the next one.
    auto u = open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeAll(served / "m.json", c.served);
        auto [status, why] = check(*u, server->url("/m.json"));
        EXPECT_EQ(status, "refused");
        EXPECT_THAT(why, HasSubstr(c.says));
        EXPECT_EQ(u->lastFailure(), why);
        EXPECT_EQ(u->availableVersion(), "");
        EXPECT_EQ(u->installedVersion(), "1.0.0");
    }
    // Apply reports this by throwing and not through its callback. The text is compared because
    // another UpdateError would not prove that the refusals left nothing to apply.
    bool refused = false;
    try {
        u->Apply({}, {});
    } catch (const Ambrel::update::UpdateError& e) {
        refused = std::string(e.what()).find("Check found none") != std::string::npos;
    }
    EXPECT_TRUE(refused) << "nothing refused may be applied";
    EXPECT_FALSE(fs::exists(root / "versions"));
}

TEST_F(UpdateCheck, APackageWithoutKeysTrustsNoManifestAndTheNetworkFailsClearly) {
    // Built by hand instead of with open(), so that no key is added. The manifest below is
    // properly signed and fails for that reason alone.
    auto u = std::make_shared<Ambrel::update::HotUpdate>(root.string(), "1.0.0");
    u->mono = &host;
    const std::string url = publish("1.0.1", {{"a", "a"}});
    EXPECT_THAT(check(*u, url).second, HasSubstr("holds no update keys"));
    auto [status, why] = check(*u, server->url("/missing.json"));
    // A manifest that cannot be fetched is "failed", while one that arrives and is not accepted is
    // "refused".
    EXPECT_EQ(status, "failed");
    EXPECT_THAT(why, HasSubstr("HTTP 404"));
    EXPECT_THROW(Ambrel::update::HotUpdate(root.string(), "one"), Ambrel::update::UpdateError);
    // A key of the wrong length is rejected when it is added, not at the next check.
    EXPECT_THROW(u->AddKey("k", "c2hvcnQ="), Ambrel::update::UpdateError);  // 5 bytes
}

TEST_F(UpdateCheck, TheSameVersionIsUpToDateAndANewerOneAvailable) {
    auto u = open();
    // The version alone decides: the package is 1.0.0 already, so the files listed do not matter.
    // On these two outcomes the second value is the version, where a refusal gives the reason.
    EXPECT_EQ(check(*u, publish("1.0.0", {{"a", "a"}})),
              (std::pair<std::string, std::string>{"uptodate", "1.0.0"}));
    EXPECT_EQ(check(*u, publish("1.0.2", {{"a", "b"}})),
              (std::pair<std::string, std::string>{"available", "1.0.2"}));
    EXPECT_EQ(u->availableVersion(), "1.0.2");
}
