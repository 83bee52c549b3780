#include "src/devtools/test_runner.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "engine/gfx/device.h"
#include "engine/lua/bind.h"
#include "engine/lua/debug_hooks.h"
#include "src/boot/driver.h"
#include "src/devtools/test_native.h"
#include "src/script/lua_manager.h"

namespace fs = std::filesystem;

namespace Ambrel::devtools {

extern const char* const kTestingScript;  // testing.lua, compiled in

namespace {

TestRunner* gCurrent = nullptr;

// Binary mode hands the script's bytes to Lua unchanged. A failed open throws, which boot turns
// into a failed test.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + p.string());
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (auto& l : lines) out += "\n" + l;
    return out;
}

double wallSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

}  // namespace

std::vector<fs::path> testFiles(const fs::path& dir, TestShard shard) {
    std::error_code ec;
    if (!fs::is_directory(dir, ec))
        throw std::invalid_argument("test folder '" + dir.string() + "' is not a folder");
    std::vector<fs::path> all;
    for (auto& e : fs::directory_iterator(dir, ec))
        if (e.path().extension() == ".lua" && e.is_regular_file(ec))
            all.push_back(fs::absolute(e.path()).lexically_normal());
    std::sort(all.begin(), all.end());
    if (all.empty())
        throw std::invalid_argument("test folder '" + dir.string() + "' holds no .lua test file");
    std::vector<fs::path> slice;
    for (std::size_t i = 0; i < all.size(); ++i)
        if (int(i % std::size_t(shard.count)) + 1 == shard.index) slice.push_back(all[i]);
    return slice;
}

TestRunner* TestRunner::current() {
    return gCurrent;
}

TestRunner::TestRunner(engine::Engine& engine, TestOptions options)
    : engine_(engine), options_(std::move(options)), report_(options_.out) {
    files_ = testFiles(options_.dir, options_.shard);
    gCurrent = this;
    listener_ = engine::messageLog::addListener(
        engine::ListenerScope::AnyThread, [this](const engine::LogMessage& m) { log_.add(m); });
    // After the input and pointer steps: what a test injects is read in the next frame, as a
    // person's input would be.
    phase_ = engine_.phases().join(engine::FramePhase::Events, engine::PhaseOrder::pointer + 1,
                                   "test runner", [this] { frame(); });
    readback_ = engine_.phases().join(
        engine::FramePhase::Present, engine::PhaseOrder::readback, "test shots", [this] {
            if (pendingShot_.empty()) return;
            engine::device().writePng(options_.shotDir / pendingShot_);
            engine::messageLog::plain("test: screenshot " +
                                      (options_.shotDir / pendingShot_).string());
            pendingShot_.clear();
        });
    guard_ = std::make_unique<TestGuard>(
        [this] { stop("the process was told to exit (os.exit or exit()) during the run"); });
}

TestRunner::~TestRunner() {
    guard_.reset();
    engine::messageLog::removeListener(listener_);
    if (gCurrent == this) gCurrent = nullptr;
}

double TestRunner::limit() const {
    return seconds_ > 0 ? seconds_ : options_.testTimeout;
}

// What the limit counts: it is reached when both clocks have passed it.
double TestRunner::elapsed() const {
    return std::min(engine_.time().time - stageSince_, wallSince(realSince_));
}

std::string TestRunner::overdue() const {
    if (int sig = TestGuard::pendingSignal())
        return std::string("interrupted by ") + TestGuard::signalName(sig);
    // A step that stood at a debugger's breakpoint did not run meanwhile.
    double ran = wallSince(stepSince_) - (engine::lua::DebugHooks::stoppedSeconds() - stepStopped_);
    if (ran > limit())
        return "the test ran " + std::to_string(int(ran)) +
               " s of wall time without yielding (its limit is " + std::to_string(int(limit())) +
               " s)";
    return {};
}

void TestRunner::shot(const std::string& name) {
    if (name.empty() || name.find_first_of("/\\") != std::string::npos || name.starts_with("."))
        throw std::invalid_argument("a shot needs a plain name (no folders), got '" + name + "'");
    char number[16];
    std::snprintf(number, sizeof number, "%02d-", ++shots_);
    std::error_code ec;
    fs::create_directories(options_.shotDir, ec);
    pendingShot_ = number + name + ".png";
}

void TestRunner::frame() {
    if (done_ || stopped_) return;
    if (files_.empty())
        return complete("shard " + std::to_string(options_.shard.index) + "/" +
                        std::to_string(options_.shard.count) + " holds no test file");
    if (int sig = TestGuard::pendingSignal())
        return stop(std::string("interrupted by ") + TestGuard::signalName(sig));
    double now = engine_.time().time;
    auto* host = LuaManager::instance.get();
    switch (stage_) {
        case Stage::Restarting:
            // The old game's host must be gone first: a live one now is the old one.
            if (host_.get()) {
                if (now - stageSince_ > options_.startTimeout) {
                    host_ = nullptr;  // not waited for again: the next test boots what there is
                    name_ = "(restarting the game)";
                    finish(false, "the game did not restart within " +
                                      std::to_string(int(options_.startTimeout)) + " s");
                }
                return;
            }
            stage_ = Stage::Booting;
            stageSince_ = now;
            [[fallthrough]];
        case Stage::Booting:
            if (host && host->loop.get()) {
                boot(*host);
                return;
            }
            if (now - stageSince_ > options_.startTimeout) {
                name_ = "(starting the game)";
                finish(false, "the game did not reach Start within " +
                                  std::to_string(int(options_.startTimeout)) + " s" +
                                  joined(log_.takeExceptions()));
            }
            return;
        case Stage::Running:
            run();
            return;
    }
}

void TestRunner::boot(LuaManager& host) {
    host_ = &host;
    gameRestarted_ = restartExpected_ = false;
    stage_ = Stage::Running;
    stageSince_ = engine_.time().time;
    realSince_ = std::chrono::steady_clock::now();
    // What the boot logged belongs to this test too; its exceptions fail it.
    auto exceptions = log_.takeExceptions();
    if (!exceptions.empty()) {
        name_ = files_[file_].filename().string();
        finish(false, "the game logged an exception while it started:" + joined(exceptions));
        return;
    }
    try {
        auto& state = *host.lua;
        bindTestNatives(state.L());
        state.doString(kTestingScript, "@testing.lua");
        if (!startNextTest(host)) complete();
    } catch (const std::exception& ex) {
        if (name_.empty()) name_ = "(loading the file)";
        finish(false, ex.what());
    }
}

// Loads the test file and begins its next test the filter lets through, going on to the next
// files in the same fresh game while a file has none; false when no test is left.
bool TestRunner::startNextTest(LuaManager& host) {
    auto& state = *host.lua;
    for (; file_ < files_.size(); ++file_, test_ = 0) {
        auto n = state.callFunction("__ambrel_test.load",
                                    {engine::lua::Value(readFile(files_[file_])),
                                     engine::lua::Value("@" + files_[file_].string())});
        inFile_ = n && !n->empty() ? int(n->front().asNumber()) : 0;
        if (inFile_ == 0) {
            name_ = "(no tests)";
            finish(false, "the file declares no test");
            return true;
        }
        if (beginInFile(state)) return true;
    }
    name_.clear();
    return false;
}

std::string TestRunner::testName(engine::lua::State& state, int index) {
    auto name = state.callFunction("__ambrel_test.name", {engine::lua::Value(index + 1)});
    return name && !name->empty() ? name->front().asString() : "";
}

// The loaded file's next test the filter lets through, from test_ on; false when none is left.
bool TestRunner::beginInFile(engine::lua::State& state) {
    for (; test_ < inFile_; ++test_) {
        name_ = testName(state, test_);
        if (name_.find(options_.filter) == std::string::npos) continue;
        auto o = state.callFunction("__ambrel_test.options", {engine::lua::Value(test_ + 1)});
        seconds_ = o && !o->empty() ? o->front().asNumber() : 0;
        gameErrorsFail_ = !o || o->size() < 2 || (*o)[1].asBool();
        state.callFunction("__ambrel_test.begin", {engine::lua::Value(test_ + 1)});
        stage_ = Stage::Running;
        stageSince_ = engine_.time().time;
        realSince_ = std::chrono::steady_clock::now();
        return true;
    }
    name_.clear();
    return false;
}

// Whether the file's next test builds on the game the one before left ({freshGame = false}).
bool TestRunner::nextContinuesGame() {
    auto* host = host_.get();
    if (gameRestarted_ || !host || !host->lua || !host->lua->isOpen() || inFile_ < 0 ||
        test_ >= inFile_)
        return false;
    auto& state = *host->lua;
    if (testName(state, test_).find(options_.filter) == std::string::npos) return false;
    auto o = state.callFunction("__ambrel_test.options", {engine::lua::Value(test_ + 1)});
    return o && o->size() > 2 && !(*o)[2].asBool();
}

void TestRunner::run() {
    auto* host = host_.get();
    if (!host || !host->lua || !host->lua->isOpen()) {
        if (restartExpected_) {
            // The test's own restart: the game it leaves is the next test's.
            gameRestarted_ = true;
            finish(true, {});
        } else {
            finish(false, "the game's script host went away during the test");
        }
        return;
    }
    auto exceptions = log_.takeExceptions();
    if (!exceptions.empty() && gameErrorsFail_) {
        finish(false, "the game logged an exception: " + exceptions.front());
        return;
    }
    // Game time and the wall clock both: a test waiting on a server in real time must not
    // run out while the stepped clock races ahead.
    if (elapsed() > limit()) {
        finish(false, "timed out after " + std::to_string(int(limit())) + " s (" +
                          std::to_string(int(engine_.time().time - stageSince_)) +
                          " s of game time, " + std::to_string(int(wallSince(realSince_))) +
                          " s of wall time)");
        return;
    }
    try {
        stepSince_ = std::chrono::steady_clock::now();
        stepStopped_ = engine::lua::DebugHooks::stoppedSeconds();
        auto r = host->lua->callFunction("__ambrel_test.step");
        std::string status = r && !r->empty() ? r->front().asString() : "failed";
        if (status == "passed") finish(true, {});
        if (status == "failed") finish(false, r && r->size() > 1 ? (*r)[1].asString() : "");
    } catch (const std::exception& ex) {
        finish(false, ex.what());
    }
}

void TestRunner::finish(bool ok, std::string why) {
    TestResult r;
    r.file = files_[file_].filename().string();
    r.name = name_;
    r.passed = ok;
    r.seconds = stage_ == Stage::Running ? elapsed() : engine_.time().time - stageSince_;
    r.why = std::move(why);
    if (!ok) {
        r.notes = log_.notes();
        r.tail = log_.tail();
        r.dropped = log_.dropped();
    }
    report_.add(std::move(r));
    if (stopped_) return;
    if (int sig = TestGuard::pendingSignal()) {
        // The test met the signal: the run stops with it, without starting another.
        stopped_ = true;
        return complete(std::string("interrupted by ") + TestGuard::signalName(sig));
    }
    next();
}

void TestRunner::next() {
    ++test_;
    name_.clear();
    try {
        // What the test before it logged stays: the game's lines are this one's too.
        if (nextContinuesGame() && beginInFile(*host_->lua)) return;
    } catch (const std::exception& ex) {
        return finish(false, ex.what());
    }
    // After the game's own restart the lines stay: the restarted game may have begun its boot
    // before the old one was seen gone, and its boot belongs to the next test.
    if (!gameRestarted_) log_.clear();
    if (inFile_ < 0 || test_ >= inFile_) {
        ++file_;
        test_ = 0;
        inFile_ = -1;
    }
    if (file_ >= files_.size()) return complete();
    stageSince_ = engine_.time().time;
    if (gameRestarted_ || !host_.get()) {
        // The game restarted itself, or is gone: what boots next is fresh.
        stage_ = Stage::Booting;
        host_ = nullptr;
        return;
    }
    // A fresh game for the next test, down the restart road.
    stage_ = Stage::Restarting;
    engine_.createObject("Test restart").addComponent<Restart>();
}

void TestRunner::stop(const std::string& why) {
    if (done_ || stopped_) return;
    stopped_ = true;
    if (name_.empty()) name_ = stage_ == Stage::Running ? "(between tests)" : "(starting the game)";
    finish(false, why);
    complete(why);
}

void TestRunner::complete(const std::string& stoppedBecause) {
    if (done_) return;
    std::string because = stoppedBecause;
    // A filter that lets nothing through is a mistake, not a pass (an empty shard is not).
    if (because.empty() && passed() + failed() == 0 && !options_.filter.empty()) {
        because = "no test name holds \"" + options_.filter + "\"";
        stopped_ = true;
    }
    done_ = !stopped_;
    report_.close(because);
    if (!options_.junit.empty()) {
        try {
            report_.writeJUnit(options_.junit);
        } catch (const std::exception& ex) {
            std::fprintf(options_.out, "%s\n", ex.what());
        }
    }
    stopped_ = true;
    engine_.quit();
}

}  // namespace Ambrel::devtools
