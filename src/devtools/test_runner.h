#pragma once
// The game's own tests, run against the package in the real shell: every "*.lua" file of a
// folder is a test file, and each test in it runs in a fresh game (the first in the one the
// player booted, each later one after the restart road, or in the game a test's own restart
// left), on the engine's clock, with input injected through the window like a person's. One
// line a test, then "N passed, N failed".
//
// A test file calls the global `test(name, function(t) ... end)` once per test, after the
// game's "Start" ran, in the game's own Lua state; `t` waits on game time and frames, waits
// for log lines and conditions, clicks, presses keys and takes screenshots (testing.lua has
// the full list). A test fails on a script error of its own, on an exception the game's log
// reports while it runs (a script error escaping a frame event is one), on os.exit, or when it
// runs out of time: its limit counts game time and the wall clock both, and a step that never
// yields is stopped by the wall clock alone.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/frame_phases.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "src/devtools/test_guard.h"
#include "src/devtools/test_log.h"
#include "src/devtools/test_report.h"

namespace Ambrel {
class LuaManager;
}
namespace engine::lua {
class State;
}

namespace Ambrel::devtools {

struct TestShard {
    int index = 1, count = 1;  // the index-th (from 1) of count slices of the test files
};

struct TestOptions {
    std::filesystem::path dir;
    double startTimeout = 30;  // game seconds for the game to reach "Start"
    double testTimeout = 60;   // seconds a test may take, of game time and of the wall clock
    std::string filter;        // only the tests whose name holds this
    TestShard shard;
    std::filesystem::path junit;          // where the JUnit XML goes; empty: nowhere
    std::filesystem::path shotDir = ".";  // where t.shot's pictures go
    std::FILE* out = stdout;
};

// The test files of `dir` in the slice `shard` picks: sorted by name, file i (from 0) in
// slice i mod count + 1, so a slice holds the same files on every machine and run.
std::vector<std::filesystem::path> testFiles(const std::filesystem::path& dir, TestShard shard);

class TestRunner {
  public:
    // Throws std::invalid_argument when the folder cannot be read or holds no test file.
    TestRunner(engine::Engine& engine, TestOptions options);
    ~TestRunner();
    TestRunner(const TestRunner&) = delete;
    TestRunner& operator=(const TestRunner&) = delete;

    bool done() const { return done_; }
    int passed() const { return report_.passed(); }
    int failed() const { return report_.failed(); }
    // Ends the run early: the running test fails with `why`, the count closes with it.
    void stop(const std::string& why);

    // --- for the native helpers of the test scripts
    static TestRunner* current();
    TestLog::Found findLog(const std::vector<std::string>& texts, int after) const {
        return log_.find(texts, after);
    }
    // Why the running step must stop now, empty while it may go on.
    std::string overdue() const;
    void expectRestart() { restartExpected_ = true; }
    void shot(const std::string& name);

  private:
    enum class Stage { Booting, Running, Restarting };

    void frame();
    void boot(LuaManager& host);
    bool startNextTest(LuaManager& host);
    bool beginInFile(engine::lua::State& state);
    bool nextContinuesGame();
    static std::string testName(engine::lua::State& state, int index);
    void run();
    void finish(bool ok, std::string why);
    void next();
    void complete(const std::string& stoppedBecause = {});
    double elapsed() const;
    double limit() const;

    engine::Engine& engine_;
    TestOptions options_;
    std::vector<std::filesystem::path> files_;
    std::size_t file_ = 0;
    int test_ = 0;        // index of the test within the file
    int inFile_ = -1;     // tests in the file, once it was loaded
    std::string name_;    // of the running test
    double seconds_ = 0;  // its own limit; 0: the runner's
    bool gameErrorsFail_ = true;
    Stage stage_ = Stage::Booting;
    double stageSince_ = 0;
    std::chrono::steady_clock::time_point realSince_, stepSince_;
    double stepStopped_ = 0;  // DebugHooks::stoppedSeconds() when the step began
    engine::Ref<LuaManager> host_;
    bool restartExpected_ = false;  // the running test awaits the game's own restart
    bool gameRestarted_ = false;    // and it came: the next test runs in that game
    bool done_ = false, stopped_ = false;
    int shots_ = 0;
    std::string pendingShot_;

    TestReport report_;
    TestLog log_;
    engine::messageLog::ListenerId listener_ = 0;
    engine::PhaseHandle phase_, readback_;
    std::unique_ptr<TestGuard> guard_;
};

}  // namespace Ambrel::devtools
