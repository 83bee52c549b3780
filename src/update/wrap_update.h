#pragma once
// The scripts' class Ambrel.Update.
struct lua_State;

namespace Ambrel {

void bindUpdate(lua_State* L);

}  // namespace Ambrel
