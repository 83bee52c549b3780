#include "src/script/lua_manager.h"

#include <stdexcept>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/lua/bind.h"
#include "engine/platform/platform.h"
#include "src/boot/paths/app_const.h"
#include "src/boot/paths/util.h"

namespace Ambrel {

engine::lua::State& LuaManager::state() {
    if (!lua || !lua->isOpen()) throw std::runtime_error("the script host's Lua state is closed");
    return *lua;
}

void LuaManager::awake() {
    instance = this;
    loader = std::make_unique<LuaLoader>();
    OpenLibs();
    if (!bindingTable_) throw std::logic_error("no binding table was given to the script host");
    bindingTable_(lua->L());
    lua->setTaskRunner(this);
}

void LuaManager::OpenLibs() {
    // The state opens the native modules in the host's order, cjson and cjson.safe stored
    // into the table of loaded modules, and leaves the stack empty. The engine's own classes
    // come from the binding table, after its global module.
    engine::lua::StateOptions options;
    options.engineModule = false;
    lua = std::make_unique<engine::lua::State>(options);
    loader->use(&lua->searchList());
}

void LuaManager::InitStart() {
    engine::messageLog::plain("LuaManager start");
    InitLuaPath();
    InitLuaBundle();
    state().start();
    StartMain();
    // The game may have closed its host already (from Start): then there is nothing to pump.
    if (!lua || !lua->isOpen()) return settleClose();
    StartLooper();
}

void LuaManager::InitLuaPath() {
    auto& s = state();
    s.addSearchPath(AppConst::FrameworkRoot() + "/Lua");
    s.addSearchPath(AppConst::FrameworkRoot() + std::string(engine::lua::kSupportScriptFolder));
    s.addSearchPath(engine::platform().applicationDataPath + "/lua/");
    s.addSearchPath(Util::DataPath() + "lua/");
    s.addSearchPath(Util::DataPath() + "gamelua/");
    // A desktop run given a data folder of its own extracts only what the manifest lists, as a
    // phone does; the package's folders stand behind those copies (and behind what hot updates
    // put there) for the scripts a desktop run would read from the package.
    const auto& p = engine::platform();
    if (p.writableDirChosen && !engine::isMobile(p.identity) &&
        Util::AppContentPath() != Util::DataPath()) {
        s.addSearchPath(Util::AppContentPath() + "lua/");
        s.addSearchPath(Util::AppContentPath() + "gamelua/");
    }
}

void LuaManager::InitLuaBundle() {
    loader->AddBundle("luapkg");
}

void LuaManager::StartMain() {
    auto& s = state();
    s.doFile("Game.lua");
    engine::lua::ScriptFunction start = s.function("Start");
    if (!start) {
        // Nothing to call: the frame pump still starts, so the script's handlers can run.
        engine::messageLog::warning("Game.lua defines no function Start");
        return;
    }
    // The handle stays in the state's cache by name; it goes with the state.
    start.call({engine::lua::Value::object(&sceneObject())});
}

void LuaManager::StartLooper() {
    auto& pump = sceneObject().addComponent<engine::lua::FramePump>();
    pump.attach(state());
    loop = &pump;
}

void LuaManager::DoFile(const std::string& filename) {
    state().doFile(filename);
    settleClose();
}

void LuaManager::LuaDoString(const std::string& luStr) {
    state().doString(luStr);
    settleClose();
}

void LuaManager::LuaGC() {
    state().collectGarbage();
}

void LuaManager::Close() {
    if (auto* pump = loop.get()) pump->stop();
    loop = nullptr;
    if (lua) lua->close();
    settleClose();
}

void LuaManager::settleClose() {
    // Called from inside a call into the state, Close() leaves the state to close itself when
    // that call is over, and the state object (whose search list the running scripts still
    // read) stays until then; it goes at the next call the host is asked for, or with the host.
    if (lua && lua->L()) return;
    lua.reset();
    loader.reset();
}

}  // namespace Ambrel
