/*
 * Checks how command line arguments become options and when a run counts as a development run. An
 * explicit flag decides first, then a test run turns it off, and otherwise the platform does: on
 * for desktops and editors, off for phones.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "app/options.h"

namespace {

using engine::RuntimePlatform;

player::Options parse(std::vector<std::string> args) {
    // The game argument goes last, after the options under test.
    args.push_back("game");
    return player::parseOptions(args);
}

TEST(DevOptions, ErrorsOnScreenByPlatformUnlessAskedOtherwise) {
    struct Case {
        std::vector<std::string> args;
        RuntimePlatform platform;
        bool development;
    };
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
    // Asking for polling also turns watching on, while plain --watch leaves polling off.
    EXPECT_TRUE(o.dev.watch);
    EXPECT_TRUE(o.dev.watchPoll);
    EXPECT_EQ(o.dev.testDir, "t");
    EXPECT_FALSE(parse({"--watch"}).dev.watchPoll);
    // Calls parseOptions directly, because the helper would append "game" and so supply the very
    // value whose absence is tested.
    EXPECT_THROW(player::parseOptions({"game", "--run-tests"}), std::invalid_argument);
}

}  // namespace
