/*
 * Tests the player's input scripts in two parts: parsing text into steps, and running a script
 * file against an engine with a headless window and a null device. The run tests write a script
 * with start(), then move a manual clock frame by frame with run(), so time-outs depend on counted
 * frames and not on real time. They judge the result by the engine's quitting state, the script's
 * failure text and the mouse state.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include <unistd.h>

#include "app/input_script.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/gfx/null/null_device.h"
#include "engine/window/window.h"

namespace fs = std::filesystem;
using player::InputStep;
using Kind = InputStep::Kind;

TEST(InputScript, ReadsEveryCommandAndSpreadsAClickOverTwoFrames) {
    auto steps = player::parseInputScript(
        "# a comment\n"
        "\n"
        "wait-log 登录界面 || 已是最新\n"
        "click 0.5 1\n"
        "hold 0 0 1.5\n"
        "drag 0.1 0.2 0.3 0.4 0.5\n"
        "key tab\n"
        "shot main\n"
        "timeout 5\n"
        "end\n");
    std::vector<Kind> kinds;
    for (auto& s : steps) kinds.push_back(s.kind);
    // Eight commands give twelve steps, since click and hold each become Press, Wait and Release.
    // The wait of hold is therefore steps[5] and the drag is steps[7].
    EXPECT_EQ(kinds, (std::vector<Kind>{Kind::WaitLog, Kind::Press, Kind::Wait, Kind::Release,
                                        Kind::Press, Kind::Wait, Kind::Release, Kind::Drag,
                                        Kind::Key, Kind::Shot, Kind::Timeout, Kind::End}));
    // The bars stay in the text at this stage, so the two alternatives are still one string.
    EXPECT_EQ(steps[0].text, "登录界面 || 已是最新");
    EXPECT_EQ(steps[0].line, 3);
    EXPECT_FLOAT_EQ(steps[1].y, 1);
    EXPECT_DOUBLE_EQ(steps[2].seconds, 0) << "a click's release follows in the next frame";
    EXPECT_DOUBLE_EQ(steps[5].seconds, 1.5);
    EXPECT_FLOAT_EQ(steps[7].y2, 0.4f);
}

TEST(InputScript, NamesTheLineItCannotRead) {
    for (auto [text, message] : std::vector<std::pair<const char*, const char*>>{
             {"jump 1 2", "line 1: unknown command 'jump'"},
             {"\nclick 0.5", "line 2: expects y"},
             {"click 1.5 0", "line 1: x must be a number from"},
             {"click 0.5 0.5 0.5", "line 1: unexpected '0.5'"},
             {"wait-log", "line 1: wait-log needs the text"},
             {"wait nan", "line 1: seconds must be a number"},
             {"key hyper", "line 1: unknown key 'hyper'"},
             {"shot ../up", "line 1: shot needs a plain name"},
         }) {
        try {
            player::parseInputScript(text);
            ADD_FAILURE() << text << " was accepted";
        } catch (const std::invalid_argument& e) {
            // The expected text needs to be just a part of the message, so the range that follows
            // "from" is not checked.
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    }
}

class InputScriptRun : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::messageLog::setStderrSink(false);
        // The process id keeps test processes running at the same time out of each other's files.
        dir = fs::temp_directory_path() / ("ambrel-input-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        window = std::make_unique<engine::Window>(
            engine::WindowOptions{64, 64, "input", engine::WindowMode::Headless});
        device = std::make_unique<engine::NullDevice>(64, 64);
        e = std::make_unique<engine::Engine>(&clock);
        pump = e->phases().join(engine::FramePhase::Events, engine::PhaseOrder::window, "pump",
                                [this] { window->pumpEvents(); });
    }
    void TearDown() override {
        // Undone in the reverse order of SetUp: the script was given the engine and the device,
        // and the pump's callback uses the window, so these go after their users.
        script.reset();
        pump.reset();
        e.reset();
        device.reset();
        window.reset();
        fs::remove_all(dir);
        engine::messageLog::setStderrSink(true);
    }
    void start(const std::string& text) {
        // The temporary stream is destroyed at the end of this statement, which writes out and
        // closes the file before InputScript is given its path.
        std::ofstream(dir / "s.txt") << text;
        script = std::make_unique<player::InputScript>(*e, *device, dir / "s.txt", dir / "shots");
    }
    // Frames of 0.1 s until the run ends or `frames` have passed.
    void run(int frames, const std::function<void(int)>& each = {}) {
        for (int i = 0; i < frames && !e->quitting(); ++i) {
            clock.step(0.1);
            e->runFrame();
            if (each) each(i);
        }
    }

    fs::path dir;
    engine::ManualClock clock;
    std::unique_ptr<engine::Window> window;
    std::unique_ptr<engine::NullDevice> device;
    std::unique_ptr<engine::Engine> e;
    engine::PhaseHandle pump;
    std::unique_ptr<player::InputScript> script;
};

TEST_F(InputScriptRun, WaitsForEitherLineThenPressesWhereTheScreenFractionPoints) {
    start("wait-log ready || up to date\npress 0.5 0.25\nend\n");
    run(5);
    EXPECT_FALSE(engine::input().mouseButton(0)) << "nothing pressed before the line";
    // Holds the second alternative only, within a longer message.
    engine::messageLog::plain("resources up to date");
    run(5);
    EXPECT_TRUE(e->quitting());
    EXPECT_TRUE(script->failure().empty());
    EXPECT_TRUE(engine::input().mouseButton(0));
    // A quarter down from the top is three quarters up from the bottom, where input counts from.
    EXPECT_NEAR(engine::input().mouseY(), 0.75 * 63, 1.0);  // whole pixels
}

TEST_F(InputScriptRun, AWaitThatRunsOutFailsTheRunNamingItsLine) {
    start("timeout 1\n\nwait-log never\nend\n");
    // Thirty frames would be 3 s; with a time-out of 1 s the run has to end early, after about
    // ten.
    run(30);
    EXPECT_TRUE(e->quitting()) << "the run ends at the time-out";
    EXPECT_NE(script->failure().find("line 3: no message with \"never\""), std::string::npos)
        << script->failure();
    EXPECT_LT(e->time().time, 1.5);
}
