#pragma once
// The toolkit's own Lua chunks (engine/lua/scripts/bind/*.lua), compiled into the program. They
// are not on the search list: no script package can replace the code that checks its calls.
#include <string_view>
#include <vector>

#include "engine/lua/lua_api.h"
#include "engine/lua/search_list.h"

namespace engine::lua {

// Pushes the chunk `name` (its file's stem) as a function; a logic error when it is missing or
// does not compile (a fault of the build, not of any script).
void loadChunk(lua_State* L, std::string_view name);
// The same from another library's chunks, embedded the same way (embed_scripts.cmake).
void loadChunk(lua_State* L, const std::vector<EmbeddedScript>& from, std::string_view name);

}  // namespace engine::lua
