#pragma once
struct lua_State;

namespace Ambrel {

// Ambrel.Profile: scripts mark their own zones in the frame trace.
void bindProfile(lua_State* L);

}  // namespace Ambrel
