/*
 * Checks the player's options for development and test runs: how they are read, which combinations
 * are refused, and how developmentRun combines them with the platform to decide whether errors
 * appear on screen.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "app/options.h"

namespace {

using engine::RuntimePlatform;

// Adds the package name that each run needs, so the rows list only the options under test.
player::Options parse(std::vector<std::string> args) {
    args.push_back("game");
    return player::parseOptions(args);
}

TEST(DevOptions, ErrorsOnScreenByPlatformUnlessAskedOtherwise) {
    struct Case {
        std::vector<std::string> args;
        RuntimePlatform platform;
        bool development;
    };
    // Without --dev or --no-dev the platform decides: desktop and editor give true, phones false.
    // --run-tests turns that off, and an explicit --dev outranks both.
    const Case cases[] = {
        {{}, RuntimePlatform::LinuxDesktop, true},
        {{}, RuntimePlatform::WindowsDesktop, true},
        {{}, RuntimePlatform::WindowsEditor, true},
        {{}, RuntimePlatform::OSXEditor, true},
        {{}, RuntimePlatform::Android, false},
        {{}, RuntimePlatform::IPhone, false},
        {{"--no-dev"}, RuntimePlatform::LinuxDesktop, false},
        {{"--dev"}, RuntimePlatform::Android, true},
        {{"--dev"}, RuntimePlatform::IPhone, true},
        // A test run reports on its own lines, not on a screen nobody sees.
        {{"--run-tests", "game/tests"}, RuntimePlatform::LinuxDesktop, false},
        {{"--run-tests", "game/tests", "--dev"}, RuntimePlatform::LinuxDesktop, true},
    };
    for (const auto& c : cases) {
        auto o = parse(c.args);
        EXPECT_EQ(player::developmentRun(o.dev, c.platform), c.development)
            << ::testing::PrintToString(c.args) << " on platform " << int(c.platform);
    }
}

TEST(DevOptions, WatchAndTestsAreRead) {
    auto o = parse({"--watch-poll", "--run-tests", "t"});
    // --watch-poll alone also turns watching on.
    EXPECT_TRUE(o.dev.watch);
    EXPECT_TRUE(o.dev.watchPoll);
    EXPECT_EQ(o.dev.testDir, "t");
    EXPECT_FALSE(parse({"--watch"}).dev.watchPoll);
    // Skips the helper, whose added "game" would be taken as the missing value.
    EXPECT_THROW(player::parseOptions({"game", "--run-tests"}), std::invalid_argument);
}

TEST(DevOptions, CiOptionsOfATestRun) {
    auto o = parse({"--run-tests", "t", "--filter", "login", "--shard", "3/8", "--junit", "r.xml"});
    EXPECT_EQ(o.dev.testFilter, "login");
    // The index stays as typed, counting from 1.
    EXPECT_EQ(o.dev.shardIndex, 3);
    EXPECT_EQ(o.dev.shardCount, 8);
    EXPECT_EQ(o.dev.junit, "r.xml");
    // Covers K outside 1 to N, a missing half, and text that is not wholly a number, such as the x
    // in "1/2x".
    for (const char* bad : {"0/2", "3/2", "1/0", "2", "1/", "/2", "a/b", "1/2x", "-1/2"}) {
        try {
            parse({"--run-tests", "t", "--shard", bad});
            ADD_FAILURE() << "accepted --shard " << bad;
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(e.what(),
                      "--shard expects K/N with 1 <= K <= N, got '" + std::string(bad) + "'");
        }
    }
    // The helper supplies the package, so the absent --run-tests is the only mistake.
    for (auto args : std::vector<std::vector<std::string>>{
             {"--filter", "x"}, {"--shard", "1/2"}, {"--junit", "r.xml"}})
        EXPECT_THROW(parse(args), std::invalid_argument) << args[0] << " without --run-tests";
}

}  // namespace
