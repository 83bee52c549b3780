#pragma once
// The game's own tests, run against the package in the real shell: every "*.lua" file of a
// folder is a test file, and each test in it runs in a fresh game (the first in the one the
// player booted, each later one after the restart road), on the engine's clock, with input
// injected through the window like a person's. One line a test, then "N passed, N failed".
//
// A test file calls the global `test(name, function(t) ... end)` once per test, after the
// game's "Start" ran, in the game's own Lua state; `t` waits on game time and frames, waits
// for log lines and conditions, clicks and presses keys (testing.lua has the full list). A
// test fails on a script error of its own, on an exception the game's log reports while it
// runs (a script error escaping a frame event is one), or when it runs out of time.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/frame_phases.h"
#include "engine/core/log.h"
#include "engine/core/object.h"

namespace Ambrel {
class LuaManager;
}

namespace Ambrel::devtools {

struct TestOptions {
    std::filesystem::path dir;
    double startTimeout = 30;  // game seconds for the game to reach "Start"
    double testTimeout = 60;   // seconds a test may take, of game time and of the wall clock
    std::FILE* out = stdout;
};

class TestRunner {
  public:
    // Throws std::invalid_argument when the folder cannot be read or holds no test file.
    TestRunner(engine::Engine& engine, TestOptions options);
    ~TestRunner();
    TestRunner(const TestRunner&) = delete;
    TestRunner& operator=(const TestRunner&) = delete;

    bool done() const { return done_; }
    int passed() const { return passed_; }
    int failed() const { return failed_; }

    // --- for the native helpers of the test scripts
    static TestRunner* current();
    // The index (1-based) of the first log line after line `after` that holds `text`, and the
    // line; 0 and "" when none does.
    std::tuple<int, std::string> findLog(const std::string& text, int after);

  private:
    enum class Stage { Booting, Running, Restarting };

    void frame();
    void boot(LuaManager& host);
    void run();
    void finish(bool ok, std::string why);
    void next();
    void heard(const engine::LogMessage& m);

    engine::Engine& engine_;
    TestOptions options_;
    std::vector<std::filesystem::path> files_;
    std::size_t file_ = 0;
    int test_ = 0;      // index of the test within the file
    int inFile_ = -1;   // tests in the file, once it was loaded
    std::string name_;  // of the running test
    Stage stage_ = Stage::Booting;
    double stageSince_ = 0;
    std::chrono::steady_clock::time_point realSince_;
    engine::Ref<LuaManager> host_;
    int passed_ = 0, failed_ = 0;
    bool done_ = false;

    std::mutex lock_;
    std::vector<std::string> lines_;       // the log of this test's game
    std::vector<std::string> exceptions_;  // script errors and exceptions it logged
    engine::messageLog::ListenerId listener_ = 0;
    engine::PhaseHandle phase_;
};

}  // namespace Ambrel::devtools
