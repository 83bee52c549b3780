#include "src/devtools/test_runner.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <tuple>

#include "engine/canvas/canvas.h"
#include "engine/canvas/rect_transform.h"
#include "engine/gfx/camera.h"
#include "engine/gfx/device.h"
#include "engine/lua/bind.h"
#include "engine/window/window.h"
#include "src/boot/driver.h"
#include "src/script/lua_manager.h"

namespace fs = std::filesystem;

namespace Ambrel::devtools {

extern const char* const kTestingScript;  // testing.lua, compiled in

namespace {

TestRunner* gCurrent = nullptr;
constexpr std::size_t kLogTail = 15;  // lines of the game's log shown under a failure

// Fractions of the screen from its top-left corner to the input's pixels from the lower left.
void pointAt(float fx, float fy) {
    float w = float(engine::device().screenWidth()), h = float(engine::device().screenHeight());
    engine::inject::mouseMove(fx * (w - 1), (1 - fy) * (h - 1));
}

std::optional<std::tuple<float, float>> centreOf(engine::SceneObject* o) {
    if (!o) return std::nullopt;
    auto* rt = o->getComponent<engine::canvas::RectTransform>();
    auto* canvas = engine::canvas::Canvas::of(*o);
    if (!rt || !canvas) return std::nullopt;
    auto c = rt->worldCorners();
    engine::Vector3 mid{(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2, (c[0].z + c[2].z) / 2};
    if (auto* cam = canvas->camera()) mid = cam->worldToScreenPoint(mid);
    float w = float(engine::device().screenWidth()), h = float(engine::device().screenHeight());
    return std::tuple<float, float>{mid.x / std::max(1.0f, w - 1),
                                    1 - mid.y / std::max(1.0f, h - 1)};
}

void bindNative(lua_State* L) {
    using namespace engine::lua;
    Module(L, "__ambrel_test_native")
        .function(
            "move", +[](float x, float y) { pointAt(x, y); })
        .function(
            "button", +[](bool down) { engine::inject::mouseButton(0, down); })
        .function(
            "key",
            +[](const std::string& name) {
                auto k = engine::keyFromName(name);
                if (!k) throw std::invalid_argument("unknown key '" + name + "'");
                engine::inject::key(*k, true);
                engine::inject::key(*k, false);
            })
        .function(
            "centre", +[](engine::SceneObject* o) { return centreOf(o); })
        .function(
            "clock",
            +[] {
                static const auto start = std::chrono::steady_clock::now();
                return std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
                    .count();
            })
        .function(
            "findLog", +[](const std::string& text, int after) {
                auto* r = TestRunner::current();
                return r ? r->findLog(text, after) : std::tuple<int, std::string>{0, ""};
            });
}

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + p.string());
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string indent(const std::string& text) {
    std::string out = "      ";
    for (char c : text) {
        out += c;
        if (c == '\n') out += "      ";
    }
    return out;
}

}  // namespace

TestRunner* TestRunner::current() {
    return gCurrent;
}

TestRunner::TestRunner(engine::Engine& engine, TestOptions options)
    : engine_(engine), options_(std::move(options)) {
    std::error_code ec;
    if (!fs::is_directory(options_.dir, ec))
        throw std::invalid_argument("test folder '" + options_.dir.string() + "' is not a folder");
    for (auto& e : fs::directory_iterator(options_.dir, ec))
        if (e.path().extension() == ".lua" && e.is_regular_file(ec))
            files_.push_back(fs::absolute(e.path()).lexically_normal());
    std::sort(files_.begin(), files_.end());
    if (files_.empty())
        throw std::invalid_argument("test folder '" + options_.dir.string() +
                                    "' holds no .lua test file");
    gCurrent = this;
    listener_ = engine::messageLog::addListener(engine::ListenerScope::AnyThread,
                                                [this](const engine::LogMessage& m) { heard(m); });
    // After the input and pointer steps: what a test injects is read in the next frame, as a
    // person's input would be.
    phase_ = engine_.phases().join(engine::FramePhase::Events, engine::PhaseOrder::pointer + 1,
                                   "test runner", [this] { frame(); });
}

TestRunner::~TestRunner() {
    engine::messageLog::removeListener(listener_);
    if (gCurrent == this) gCurrent = nullptr;
}

void TestRunner::heard(const engine::LogMessage& m) {
    std::lock_guard g(lock_);
    if (m.kind == engine::LogKind::Exception) {
        std::string e(m.text);
        if (!m.stackTrace.empty()) e += "\n(" + std::string(m.stackTrace) + ")";
        exceptions_.push_back(std::move(e));
    }
    lines_.push_back(std::string(m.text));
}

std::tuple<int, std::string> TestRunner::findLog(const std::string& text, int after) {
    std::lock_guard g(lock_);
    for (std::size_t i = std::size_t(std::max(after, 0)); i < lines_.size(); ++i)
        if (lines_[i].find(text) != std::string::npos) return {int(i) + 1, lines_[i]};
    return {0, ""};
}

void TestRunner::frame() {
    if (done_) return;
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
                std::string why = "the game did not reach Start within " +
                                  std::to_string(int(options_.startTimeout)) + " s";
                std::lock_guard g(lock_);
                for (auto& e : exceptions_) why += "\n" + e;
                exceptions_.clear();
                finish(false, why);
            }
            return;
        case Stage::Running:
            run();
            return;
    }
}

void TestRunner::boot(LuaManager& host) {
    host_ = &host;
    {
        // What the boot logged belongs to this test too; its exceptions fail it.
        std::lock_guard g(lock_);
        if (!exceptions_.empty()) {
            std::string why = "the game logged an exception while it started:";
            for (auto& e : exceptions_) why += "\n" + e;
            exceptions_.clear();
            stage_ = Stage::Running;
            name_ = files_[file_].filename().string();
            finish(false, why);
            return;
        }
    }
    stage_ = Stage::Running;
    stageSince_ = engine_.time().time;
    realSince_ = std::chrono::steady_clock::now();
    try {
        auto& state = *host.lua;
        bindNative(state.L());
        state.doString(kTestingScript, "@testing.lua");
        auto n = state.callFunction("__ambrel_test.load",
                                    {engine::lua::Value(readFile(files_[file_])),
                                     engine::lua::Value("@" + files_[file_].string())});
        inFile_ = n && !n->empty() ? int(n->front().asNumber()) : 0;
        if (inFile_ == 0) {
            name_ = "(no tests)";
            finish(false, "the file declares no test");
            return;
        }
        auto name = state.callFunction("__ambrel_test.name", {engine::lua::Value(test_ + 1)});
        name_ = name && !name->empty() ? name->front().asString() : "";
        state.callFunction("__ambrel_test.begin", {engine::lua::Value(test_ + 1)});
    } catch (const std::exception& ex) {
        if (name_.empty()) name_ = "(loading the file)";
        finish(false, ex.what());
    }
}

void TestRunner::run() {
    auto* host = host_.get();
    if (!host || !host->lua || !host->lua->isOpen()) {
        finish(false, "the game's script host went away during the test");
        return;
    }
    std::optional<std::string> logged;
    {
        std::lock_guard g(lock_);
        if (!exceptions_.empty()) logged = exceptions_.front();
    }
    if (logged) {
        finish(false, "the game logged an exception: " + *logged);
        return;
    }
    // Game time and the wall clock both: a test waiting on a server in real time must not
    // run out while the stepped clock races ahead.
    if (engine_.time().time - stageSince_ > options_.testTimeout &&
        std::chrono::steady_clock::now() - realSince_ >
            std::chrono::duration<double>(options_.testTimeout)) {
        finish(false,
               "timed out after " + std::to_string(int(options_.testTimeout)) + " s of game time");
        return;
    }
    try {
        auto r = host->lua->callFunction("__ambrel_test.step");
        std::string status = r && !r->empty() ? r->front().asString() : "failed";
        if (status == "passed") finish(true, {});
        if (status == "failed") finish(false, r && r->size() > 1 ? (*r)[1].asString() : "");
    } catch (const std::exception& ex) {
        finish(false, ex.what());
    }
}

void TestRunner::finish(bool ok, std::string why) {
    double took = engine_.time().time - stageSince_;
    std::string file = files_[file_].filename().string();
    char secs[32];
    std::snprintf(secs, sizeof secs, "%.2f", took);
    if (ok) {
        ++passed_;
        std::fprintf(options_.out, "ok    %s: %s (%s s)\n", file.c_str(), name_.c_str(), secs);
    } else {
        ++failed_;
        std::fprintf(options_.out, "FAIL  %s: %s (%s s)\n%s\n", file.c_str(), name_.c_str(), secs,
                     indent(why).c_str());
        std::lock_guard g(lock_);
        std::size_t from = lines_.size() > kLogTail ? lines_.size() - kLogTail : 0;
        if (from < lines_.size()) std::fprintf(options_.out, "      the game's last log lines:\n");
        for (std::size_t i = from; i < lines_.size(); ++i)
            std::fprintf(options_.out, "%s\n", indent("| " + lines_[i]).c_str());
    }
    std::fflush(options_.out);
    next();
}

void TestRunner::next() {
    ++test_;
    if (inFile_ < 0 || test_ >= inFile_) {
        ++file_;
        test_ = 0;
        inFile_ = -1;
    }
    name_.clear();
    {
        std::lock_guard g(lock_);
        lines_.clear();
        exceptions_.clear();
    }
    if (file_ >= files_.size()) {
        done_ = true;
        std::fprintf(options_.out, "%d passed, %d failed\n", passed_, failed_);
        std::fflush(options_.out);
        engine_.quit();
        return;
    }
    // A fresh game for the next test, down the restart road.
    stage_ = Stage::Restarting;
    stageSince_ = engine_.time().time;
    if (!host_.get()) {
        stage_ = Stage::Booting;
    }
    engine_.createObject("Test restart").addComponent<Restart>();
}

}  // namespace Ambrel::devtools
