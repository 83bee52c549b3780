#pragma once
#include "engine/lua/lua_api.h"

namespace Ambrel {

// Ambrel.SDKManager for scripts.
void bindSDKManager(lua_State* L);

}  // namespace Ambrel
