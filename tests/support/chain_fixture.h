#pragma once
// A whole start-up chain on a hand-stepped clock: a package made at test time (start scene,
// loading-view template, packaged assets with recording game scripts), the platform of the
// case, the shell's components and binding table. The recording scripts keep what the shell
// sent them in globals that tests read back through the script host.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/canvas/canvas_components.h"
#include "engine/core/engine.h"
#include "engine/io/fetch.h"
#include "engine/platform/console.h"
#include "engine/platform/platform.h"
#include "src/boot/driver.h"
#include "src/boot/paths/app_const.h"
#include "src/boot/paths/util.h"
#include "src/diag/game_log.h"
#include "src/script/lua_manager.h"
#include "src/script/surface/binding_table.h"
#include "tests/support/child_process.h"
#include "tests/support/files.h"
#include "tests/support/log_capture.h"

namespace chain_test {

namespace fs = std::filesystem;

inline const char* kRecordingGame = R"(
calls, lumo, started = {}, {}, 0
function Start(go) started = started + 1; startedWith = go.name end
function cshapeCallLua(...)
    local n, code, arg = select('#', ...), ...
    calls[#calls + 1] = {n = n, code = code, arg = arg, kind = type(arg)}
end
function callToLumo(text) lumo[#lumo + 1] = text end
function callCount() return #calls end
function callAt(i) local c = calls[i]; return c.code, c.n, c.kind, c.arg end
function clearCalls() calls = {} end
function get(name) return _G[name] end
function lumoCount() return #lumo end
function lumoAt(i) return lumo[i] end
)";

using testing_support::luaPath;
using testing_support::luaString;
using testing_support::writeFile;

class ChainTest : public ::testing::Test {
  protected:
    testing_support::LogCapture log;
    fs::path root = fs::temp_directory_path() /
                    ("ambrel_chain_" + std::to_string(::getpid()) + "_" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::path package = root / "pkg";  // scenes and templates
    fs::path app = root / "app";      // the application data path
    fs::path data = root / "data";    // the writable data directory
    engine::ManualClock clock;
    std::unique_ptr<engine::Engine> engine;

    void SetUp() override {
        // The Windows desktop cases must not take over the terminal ctest runs in.
        engine::setConsoleOpener([] { return nullptr; });
        fs::remove_all(root);
        writeFile(package / "scenes/InitScene.json",
                  R"({"objects": [{"name": "Driver", "components": [{"type": "Driver"}]}]})");
        writeFile(package / "templates/loadingView/loadingGo.json", R"({"name": "loadingGo",
            "children": [{"name": "loadingCanvas", "children": [{"name": "loadingView",
            "children": [{"name": "bgImg", "components": [{"type": "Image"}]}]}]}]})");
        Ambrel::LuaManager::setBindingTable(&Ambrel::installBindingTable);
        reset();
    }
    void TearDown() override {
        engine.reset();
        Ambrel::GameLog::instance.reset();
        reset();
        engine::resetPlatform();
        engine::closeCachedPackage();  // an open package cannot be removed on Windows
        fs::remove_all(root);
    }
    static void reset() {
        Ambrel::Util::resetForTests();
        Ambrel::AppConst::Version = "1.0";
        Ambrel::LuaManager::instance = nullptr;
    }

    // The packaged files of a small game, below `assets`.
    void writeAssets(const fs::path& assets) {
        for (const char* name : {"Game.lua", "GameScene.lua", "GameConfig.lua", "LoadingView.lua"})
            writeFile(assets / "gamelua" / name,
                      std::string(name) == "Game.lua" ? kRecordingGame : "return {}\n");
        writeFile(assets / "lua/sample.lua", "return 1\n");
        writeFile(assets / "files.txt", "lua/sample.lua|x\n");
        fs::copy_file(fs::path(AMBREL_SOURCE_DIR) / "game/assets/loading1.jpg",
                      assets / "loading1.jpg", fs::copy_options::overwrite_existing);
    }

    // Sets up `identity` with its packaged assets where that platform keeps them, and starts an
    // engine with the shell's components. Android gets a zip package.
    void startPlatform(engine::RuntimePlatform identity) {
        using engine::RuntimePlatform;
        std::string appData = app.string();
        if (identity == RuntimePlatform::IPhone) {
            writeAssets(app / "Raw");
        } else if (identity == RuntimePlatform::Android) {
            writeAssets(root / "apk/assets");
            appData = (root / "game.apk").string();
            ASSERT_EQ(testing_support::run({"zip", "-qr", appData, "assets"}, root / "apk"), 0);
        } else {
            writeAssets(app / "assets");
        }
        engine::platform() = engine::Platform::make(identity, appData, data.string());
        engine::platform().appVersion = "1.0.0";
        engine = std::make_unique<engine::Engine>(&clock);
        engine::canvas::registerCanvasComponents(engine->registry());
        Ambrel::registerBootComponents(engine->registry());
        engine->setResourceRoot(package);
    }

    Ambrel::LuaManager* host() { return Ambrel::LuaManager::instance.get(); }
    // Steps frames until the script host has started the game (or gives up).
    bool runUntilStarted(int maxFrames = 300) {
        for (int i = 0; i < maxFrames; ++i) {
            if (host() && host()->loop) return true;
            engine->step(0.01);
        }
        return host() && host()->loop;
    }
    engine::lua::Value script(const std::string& fn, std::vector<engine::lua::Value> args = {}) {
        auto r = host()->CallFunction(fn, args);
        return r && !r->empty() ? (*r)[0] : engine::lua::Value();
    }
    // A global of the game script.
    engine::lua::Value global(const std::string& name) { return script("get", {name}); }
    std::vector<engine::lua::Value> scriptAll(const std::string& fn,
                                              std::vector<engine::lua::Value> args = {}) {
        auto r = host()->CallFunction(fn, args);
        return r ? *r : std::vector<engine::lua::Value>{};
    }
};

}  // namespace chain_test
