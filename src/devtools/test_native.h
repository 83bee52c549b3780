#pragma once
// The native helpers behind testing.lua's `t`, installed into the game's Lua state as
// `__ambrel_test_native`.
struct lua_State;

namespace Ambrel::devtools {

void bindTestNatives(lua_State* L);

}  // namespace Ambrel::devtools
