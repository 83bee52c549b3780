#pragma once
#include "engine/lua/lua_api.h"

namespace Ambrel {

// Ambrel.Util and Ambrel.AppConst for scripts.
void bindUtil(lua_State* L);
void bindAppConst(lua_State* L);

}  // namespace Ambrel
