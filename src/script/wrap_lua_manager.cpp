/*
 * Publishes the script host to Lua as Ambrel.LuaManager, with engine::Component as its base. The
 * calls chained onto Class add the methods and then the static instance property, whose getter
 * hands out the pointer held by LuaManager::instance and whose setter assigns to that same
 * variable, so a script can replace the host.
 */
#include "src/script/wrap_lua_manager.h"

#include "engine/lua/bind.h"
#include "src/script/lua_manager.h"

namespace Ambrel {

void bindLuaManager(lua_State* L) {
    using namespace engine::lua;
    Class<LuaManager>(L, "Ambrel.LuaManager")
        .base<engine::Component>()
        .method(
            "InitStart", &LuaManager::InitStart,
            help("Sets the search list, runs Game.lua and its Start, and starts the frame pump."))
        .method("DoFile", &LuaManager::DoFile,
                help("Runs a script file found through the search list.", {"filename"}))
        .method("LuaDoString", &LuaManager::LuaDoString, help("Runs a text as a chunk.", {"luStr"}))
        .method(
            "CallFunction",
            [](LuaManager& m, const std::string& name, const std::vector<Value>& args) {
                // args comes as a single list parameter, not as loose arguments after the name.
                return m.CallFunction(name, args);
            },
            help("Calls a global function with the elements of args; its results, or nil when it "
                 "is missing or returns nothing.",
                 {"funcName", "args"}))
        .method("LuaGC", &LuaManager::LuaGC, help("Runs a full garbage collection."))
        .method("Close", &LuaManager::Close, help("Stops the frame pump and closes the state."))
        .staticProperty(
            "instance", [] { return LuaManager::instance.get(); },
            [](LuaManager* m) { LuaManager::instance = m; }, "The live script host.");
}

}  // namespace Ambrel
