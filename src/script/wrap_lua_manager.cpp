/*
 * Installs LuaManager in a Lua state as a class based on engine::Component, every method but
 * CallFunction bound straight to its member function. The static `instance` property reads and
 * writes the C++ static itself, so a script that assigns it replaces the manager C++ code sees.
 */
#include "src/script/wrap_lua_manager.h"

#include "engine/lua/bind.h"
#include "src/script/lua_manager.h"

namespace Ambrel {

void bindLuaManager(lua_State* L) {
    using namespace engine::lua;
    Class<LuaManager>(L, "Ambrel.LuaManager")
        .base<engine::Component>()
        .method("InitStart", &LuaManager::InitStart)
        .method("DoFile", &LuaManager::DoFile)
        .method("LuaDoString", &LuaManager::LuaDoString)
        .method("CallFunction",
                [](LuaManager& m, const std::string& name, const std::vector<Value>& args) {
                    return m.CallFunction(name, args);
                })
        .method("LuaGC", &LuaManager::LuaGC)
        .method("Close", &LuaManager::Close)
        .staticProperty(
            "instance", [] { return LuaManager::instance.get(); },
            [](LuaManager* m) { LuaManager::instance = m; });
}

}  // namespace Ambrel
