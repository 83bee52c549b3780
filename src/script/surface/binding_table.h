#pragma once
// Every shell class the scripts see, installed into a new Lua state in one fixed order.
#include "engine/lua/lua_api.h"

namespace Ambrel {

void installBindingTable(lua_State* L);

}  // namespace Ambrel
