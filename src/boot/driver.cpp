/*
 * Brings the application up and then passes engine events on to the scripts. On a first start
 * awake builds the loading view and a task fetches its picture; on a restart the view is already
 * there. Each of these ways ends in initConfig, which sets up the log, then the console, then the
 * GameManager. Events that arrive before a script host exists are dropped.
 */
#include "src/boot/driver.h"

#include "engine/core/engine.h"
#include "engine/gfx/device.h"
#include "engine/io/fetch.h"
#include "engine/platform/platform.h"
#include "src/diag/game_log.h"
#include "src/provision/game_manager.h"
#include "src/script/lua_manager.h"

namespace Ambrel {
namespace {

// Sends one frame event to the scripts when a live script host exists.
void forward(std::initializer_list<engine::lua::Value> args) {
    LuaManager* host = LuaManager::instance.get();
    if (!host) return;
    // The span only views the caller's braced list, which is gone once the caller's statement
    // ends.
    host->CallFunction("cshapeCallLua",
                       std::span<const engine::lua::Value>(args.begin(), args.size()));
}

}  // namespace

void Driver::awake() {
    // Must be settled before initConfig, since initConsole reads it.
    useConsole = engine::platform().identity == engine::RuntimePlatform::WindowsDesktop;
    if (engine().find("loadingGo", true)) {
        // A restart: the loading view survived the scene load.
        initConfig();
        return;
    }
    if (auto desc = engine().loadTemplate("loadingView/loadingGo")) {
        auto& view = engine().instantiate(*desc);
        // The restart check above looks for this very name, and persistence keeps the object there
        // to be found.
        view.setName("loadingGo");
        view.setPersistent();
        if (auto* bg = view.find("loadingCanvas/loadingView/bgImg")) {
            imgGo = bg;
            loadBg = bg->getComponent<engine::canvas::Image>();
            bg->setActive(false);
        }
    }
    // Started even without a template: loadBg is then empty and the task goes straight to
    // initConfig.
    startTask(loadFirstBg());
}

engine::Task Driver::loadFirstBg() {
    if (!loadBg) {
        // No loading view to fill: go on without the picture.
        initConfig();
        co_return;
    }
    const auto& p = engine::platform();
    std::string path = p.assetDir + "/loading1.jpg";
    if (p.identity == engine::RuntimePlatform::IPhone) path = "file:/" + path;
    engine::FetchResult r = co_await engine::fetch(path);
    // A picture that did not load leaves the view without a texture: nothing to show.
    const engine::Image& picture = r.image();
    auto texture = picture.empty() ? nullptr : engine::device().createTexture(picture);
    auto sprite = std::make_shared<engine::Sprite>(
        texture, engine::Rect{0, 0, float(picture.width), float(picture.height)},
        engine::Vector2{0, 0});
    // The view may have been destroyed during the fetch, so both references are tested again.
    if (auto* bg = loadBg.get()) bg->setSprite(std::move(sprite));
    if (auto* go = imgGo.get()) go->setActive(true);
    initConfig();
}

void Driver::initConfig() {
    GameLog::instance = std::make_unique<GameLog>(LogOutputWay::ALL);
    initConsole();
    initLua();
}

void Driver::initConsole() {
    if (!useConsole) return;
    _consoleSwitch = std::make_unique<ConsoleSwitch>();
    _consoleSwitch->Start();
}

void Driver::initLua() {
    sceneObject().addComponent<GameManager>();
}

void Driver::update() {
    forward({1, engine().time().deltaTime});
    // Frames also run while the picture loads, before the console has been made.
    if (useConsole && _consoleSwitch) _consoleSwitch->Update();
}

void Driver::fixedUpdate() {
    forward({2});
}

void Driver::lateUpdate() {
    forward({3, engine().time().deltaTime});
}

void Driver::onPause(bool paused) {
    forward({4, paused});
}

void Driver::onDestroy() {
    if (_consoleSwitch) _consoleSwitch->CloseConsoleWindow();
}

void Restart::start() {
    // The old Driver goes first, so that it does not run beside the one the scene brings.
    if (auto* driver = engine().find("Driver", true)) driver->destroy();
    engine().loadScene("InitScene");
}

void registerBootComponents(engine::ComponentRegistry& registry) {
    registry.add<Driver>("Driver");
    registry.add<Restart>("Restart");
}

}  // namespace Ambrel
