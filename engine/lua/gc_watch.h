#pragma once
// The garbage collector as the profiler sees it: the heap's size each frame, and a moment in the
// trace each time a collection cycle ends. The interpreter has no hook for its collector, so a
// sentinel object with a finalizer stands in: it is unreachable from birth, so the cycle that
// ends next finalizes it, and its finalizer counts the cycle and leaves a new sentinel.
struct lua_State;

namespace engine::lua {

// Once a frame, while the profiler is on: samples the heap, and puts a sentinel in place when
// none is waiting.
void watchGc(lua_State* L);

}  // namespace engine::lua
