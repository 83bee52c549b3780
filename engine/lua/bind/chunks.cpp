/*
 * Finds an embedded script by exact name and compiles it without running it; the shorter overload
 * searches the toolkit's own list.
 */
#include "engine/lua/bind/chunks.h"

#include <cstring>
#include <stdexcept>
#include <string>

#include "engine/lua/search_list.h"

namespace engine::lua {

const std::vector<EmbeddedScript>& bindingScripts();

void loadChunk(lua_State* L, std::string_view name) {
    loadChunk(L, bindingScripts(), name);
}

void loadChunk(lua_State* L, const std::vector<EmbeddedScript>& from, std::string_view name) {
    for (const EmbeddedScript& s : from) {
        if (name != s.module) continue;
        // The leading "=" makes Lua show the name as written in its messages.
        const std::string chunkName = "=[" + std::string(name) + "]";
        if (luaL_loadbuffer(L, s.source, std::strlen(s.source), chunkName.c_str()) != 0) {
            // Copied before the pop, after which Lua may collect the string.
            std::string why = lua_tostring(L, -1);
            lua_pop(L, 1);
            throw std::logic_error(std::string(name) + ": " + why);
        }
        return;
    }
    throw std::logic_error("no embedded chunk " + std::string(name));
}

}  // namespace engine::lua
