// The player: runs an application package's start scene in the frame loop.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/player_graphics.h"
#include "app/profile_run.h"
#include "app/startup_watch.h"
#include "engine/canvas/bind/wrap_canvas.h"
#include "engine/canvas/canvas_components.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/gfx/components.h"
#include "engine/io/fetch.h"
#include "engine/platform/platform.h"
#include "engine/window/window.h"
#include "src/boot/driver.h"
#include "src/boot/paths/data_folder.h"
#include "src/boot/paths/util.h"
#include "src/devtools/debug_adapter.h"
#include "src/devtools/error_overlay.h"
#include "src/devtools/script_watcher.h"
#include "src/devtools/test_runner.h"
#include "src/diag/console_keys.h"
#include "src/diag/log_files.h"
#include "src/diag/terminal_sink.h"
#include "src/fx/fx_components.h"
#include "src/script/lua_manager.h"
#include "src/script/surface/binding_table.h"
#include "src/ui/wrap_ui.h"

namespace fs = std::filesystem;

namespace {

// Called before the start scene is loaded, so that the component types are registered by then.
void registerComponents(engine::ComponentRegistry& reg) {
    engine::canvas::registerCanvasComponents(reg);
    engine::registerGraphicsComponents(reg);
    Ambrel::registerBootComponents(reg);
    Ambrel::registerFxComponents(reg);
    Korvane::ui::registerUIComponents(reg);
}

void applyTestRunDefaults(player::Options& o) {
    if (o.dev.testDir.empty()) return;
    // The game's tests run the same on every machine: no window, time stepped by hand, unless
    // a session that people watch (the demo) or a long run against live servers asks.
    if (o.graphics.renderer != player::Renderer::Null && !o.graphics.window)
        o.graphics.headless = true;
    if (o.fixedDt <= 0 && !o.dev.realTime) o.fixedDt = 1.0 / 30;
    // The runner prints its own lines; the game's log is shown under a failing test.
    if (!o.dev.testLog) engine::messageLog::setStderrSink(false);
}

// The package folder, checked: throws std::invalid_argument naming what is missing.
fs::path checkedPackage(const player::Options& o) {
    fs::path package = fs::absolute(o.package).lexically_normal();
    // "game/" and "." name the folder itself: no separator at the end to double in its paths.
    if (!package.has_filename() && package.has_parent_path()) package = package.parent_path();
    if (!fs::is_directory(package))
        throw std::invalid_argument("package '" + o.package + "' is not a folder");
    if (!fs::exists(package / "scenes" / "InitScene.json"))
        throw std::invalid_argument("package '" + o.package + "' has no scenes/InitScene.json");
    return package;
}

engine::Platform& setUpPlatform(const player::Options& o, const fs::path& package) {
    std::string dataDir = o.dataDir;
    if (dataDir.empty()) dataDir = engine::platform().writableDataDir;
    // On a phone the application's own files are its package; elsewhere the package folder.
    std::string appData = package.string();
    if (!o.apk.empty()) {
        if (!fs::is_regular_file(o.apk))
            throw std::invalid_argument("application package '" + o.apk + "' is not a file");
        appData = fs::absolute(o.apk).lexically_normal().string();
    }
    auto& p = engine::platform();
    p = engine::Platform::make(o.platform, appData,
                               fs::absolute(dataDir).lexically_normal().string());
    p.appVersion = o.appVersion;
    p.writableDirChosen = !o.dataDir.empty();
    return p;
}

void installShellBindings() {
    Ambrel::LuaManager::setBindingTable(&Ambrel::installBindingTable);
    engine::canvas::installCanvasBindings();  // the graphics layer's classes, then the canvas's
    // The debug console's toggles are keys of the game window.
    Ambrel::SetGameKeyboard([](Ambrel::ConsoleToggleKey k) {
        return engine::input().keyDown(
            k == Ambrel::ConsoleToggleKey::Tab ? engine::keys::Tab : engine::keys::BackQuote);
    });
}

// What joins the frame beside the game: the game's tests, the error overlay, the script
// watcher and the start-up watch.
struct RunAids {
    std::unique_ptr<Ambrel::devtools::TestRunner> tests;
    std::unique_ptr<Ambrel::devtools::ErrorOverlay> overlay;
    std::unique_ptr<Ambrel::devtools::ScriptWatcher> watcher;
    std::unique_ptr<player::StartupWatch> startup;
};

RunAids startRunAids(const player::Options& o, engine::Engine& e, const fs::path& package,
                     const engine::Platform& p) {
    RunAids aids;
    if (!o.dev.testDir.empty())
        aids.tests = std::make_unique<Ambrel::devtools::TestRunner>(
            e, Ambrel::devtools::TestOptions{.dir = o.dev.testDir,
                                             .filter = o.dev.testFilter,
                                             .shard = {o.dev.shardIndex, o.dev.shardCount},
                                             .junit = o.dev.junit,
                                             .shotDir = o.shotDir});
    if (player::developmentRun(o.dev, p.identity))
        aids.overlay = std::make_unique<Ambrel::devtools::ErrorOverlay>(e);
    auto* overlay = aids.overlay.get();
    if (o.dev.watch) {
        aids.watcher = std::make_unique<Ambrel::devtools::ScriptWatcher>(
            e, Ambrel::devtools::WatchOptions{
                   .package = package, .forcePoll = o.dev.watchPoll, .onReload = [overlay] {
                       if (overlay) overlay->clearForReload();
                   }});
        engine::messageLog::plain(std::string("ambrel: watching the scripts (") +
                                  aids.watcher->method() + ")");
    }
    aids.startup = std::make_unique<player::StartupWatch>(e, player::boundedRun(o));
    return aids;
}

// The editor's debugger, when asked for. While the scripts stand at a breakpoint the window
// keeps answering the system and shows the last frame again; closing it ends the run.
std::unique_ptr<Ambrel::devtools::DebugAdapter> startDebugger(const player::Options& o,
                                                              engine::Engine& e,
                                                              const fs::path& package) {
    if (!o.debug.on) return nullptr;
    auto adapter = std::make_unique<Ambrel::devtools::DebugAdapter>(
        e, Ambrel::devtools::DebugOptions{.port = o.debug.port, .package = package});
    // On the terminal even in a test run, whose log stays off it: a port of 0 is named only here.
    std::fprintf(stderr, "ambrel: debugger listening on 127.0.0.1:%d\n", adapter->port());
    adapter->setIdle([&e] {
        if (e.quitting()) return false;
        engine::Window* w = engine::Window::current();
        if (!w) return true;
        w->pumpEvents();
        if (w->closeRequested()) return false;
        e.phases().run(engine::FramePhase::Render);
        e.phases().run(engine::FramePhase::Present);
        return true;
    });
    return adapter;
}

// The run's exit status, with the reason of a failure as the last line the user sees.
int finishRun(const RunAids& aids, engine::Engine& e, const engine::Platform& p) {
    engine::messageLog::plain("ambrel: stopped after " + std::to_string(e.time().frameCount) +
                              " frames");
    engine::messageLog::plain("ambrel: data directory " + Ambrel::Util::DataPath());
    engine::messageLog::plain("ambrel: log files in " + Ambrel::logDirectoryFor(p));
    if (aids.tests && !aids.tests->done())
        aids.tests->stop(aids.startup->stoppedRun()
                             ? "the game did not start: " + aids.startup->failure()
                         : e.quitting() ? "the run was ended before the tests"
                                        : "the run reached its --frames or --seconds limit");
    if (aids.startup->stoppedRun()) {
        std::fprintf(stderr, "ambrel: the game did not start: %s\n",
                     aids.startup->failure().c_str());
        return 1;
    }
    if (aids.tests) return aids.tests->failed() > 0 || !aids.tests->done() ? 1 : 0;
    return 0;
}

int run(player::Options o) {
    // Escaped and with repeats counted: the log file keeps what was written.
    auto terminal = Ambrel::TerminalSink::install();
    applyTestRunDefaults(o);
    fs::path package = checkedPackage(o);
    auto& p = setUpPlatform(o, package);
    // Before anything is written: a second player on this folder stops here.
    Ambrel::DataFolderLock dataFolder(p.writableDataDir);
    engine::messageLog::plain(Ambrel::writablePlacesLine(p.appVersion));
    if (!dataFolder.takenOverFrom().empty())
        engine::messageLog::plain("ambrel: took the data folder over from " +
                                  dataFolder.takenOverFrom() +
                                  ", which ended without letting it go");
    installShellBindings();

    // Made before the engine and gone after it: components release their textures first.
    player::PlayerGraphics graphics(o.graphics);
    graphics.device().loadShaderFolder(package / "shaders");

    std::unique_ptr<engine::ManualClock> manual;
    if (o.fixedDt > 0) manual = std::make_unique<engine::ManualClock>();
    engine::Engine e(manual.get());
    auto limitReached = [&] {
        return (o.frames && e.time().frameCount >= o.frames) ||
               (o.seconds > 0 && e.time().time + 1e-7 >= o.seconds);
    };
    graphics.attach(
        e, [&] { return limitReached() || e.quitting() || graphics.window().closeRequested(); });
    registerComponents(e.registry());
    e.setResourceRoot(package);
    RunAids aids = startRunAids(o, e, package, p);
    auto debugger = startDebugger(o, e, package);
    player::ProfileRun profiling(o.profile, e, player::developmentRun(o.dev, p.identity));
    if (debugger && o.debug.wait && !debugger->waitForEditor()) e.quit();
    if (!e.quitting()) e.loadScene("InitScene");

    engine::messageLog::plain("ambrel: running " + package.string() + " as " +
                              std::string(engine::platformName(p.identity)) + ", drawing with " +
                              graphics.description());
    while (!e.quitting()) {
        if (manual) manual->step(o.fixedDt);
        e.runFrame();
        if (limitReached()) break;
    }
    profiling.finish();
    graphics.finish();
    return finishRun(aids, e, p);
}

}  // namespace

// Exit codes: 2 for arguments that cannot be parsed, printed with the usage text; 1 for a run that
// throws; 0 otherwise.
int main(int argc, char** argv) {
    player::Options o;
    try {
        o = player::parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::exception& ex) {
        std::fprintf(stderr, "ambrel: %s\n\n%s", ex.what(), player::usage().c_str());
        return 2;
    }
    // Reached only when all arguments parsed, so --help beside an unknown option still ends with
    // 2. Requested help goes to stdout, errors to stderr.
    if (o.help) {
        std::fputs(player::usage().c_str(), stdout);
        return 0;
    }
    try {
        return run(o);
    } catch (const std::exception& ex) {
        std::fprintf(stderr, "ambrel: %s\n", ex.what());
        return 1;
    }
}
