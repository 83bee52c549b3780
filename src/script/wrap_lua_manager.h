#pragma once
#include "engine/lua/lua_api.h"

namespace Ambrel {

// Ambrel.LuaManager for scripts.
void bindLuaManager(lua_State* L);

}  // namespace Ambrel
