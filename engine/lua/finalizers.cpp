/*
 * Runs the guard chunk with two arguments, the C function that logs a finalizer's error and the
 * state's traceback handler, so the wrapping itself happens in Lua.
 */
#include "engine/lua/finalizers.h"

#include <cstring>
#include <stdexcept>
#include <string>

#include "engine/core/log.h"
#include "engine/lua/bind/chunks.h"
#include "engine/lua/errors.h"

namespace engine::lua {

namespace {

int reportFinalizerError(lua_State* L) {
    return guarded(L, [L] {
        std::size_t len = 0;
        const char* s = lua_tolstring(L, 1, &len);
        // lua_tolstring gives null for an error object that is neither string nor number, hence
        // the fixed text.
        auto e = ScriptError::fromHandlerMessage(s ? std::string(s, len)
                                                   : std::string("error object is not a string"));
        messageLog::exception("error in a finalizer: " + e.text(), e.traceback());
        return 0;
    });
}

}  // namespace

void installFinalizerGuards(lua_State* L, int traceback) {
    const int top = lua_gettop(L);
    loadChunk(L, "finalizer_guards");
    lua_pushcfunction(L, &reportFinalizerError);
    lua_rawgeti(L, LUA_REGISTRYINDEX, traceback);
    if (lua_pcall(L, 2, 0, 0) != 0)
        throw std::logic_error(std::string("finalizer guards: ") + lua_tostring(L, -1));
    // Drops whatever the chunk call left, so the caller's stack is unchanged.
    lua_settop(L, top);
}

}  // namespace engine::lua
