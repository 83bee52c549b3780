#pragma once
// Native resources held through the scripts' objects: a render target or a socket is a box of a
// few bytes to the collector, which therefore never hurries to collect one a script dropped
// without releasing it, while it holds megabytes of pixels or a descriptor. Whoever makes such a
// resource reports it here, and the open state's collector does work in proportion (a step per
// megabyte), or collects in full where a count must stay bounded (descriptors).
//
// Main thread only; nothing happens while no state is open, from another thread, or from
// inside a collection these calls started.
#include <cstddef>

namespace engine::lua {

class StateData;

// `bytes` more of native memory that the scripts may hold.
void addNativePressure(std::size_t bytes);
// A full collection now, so that every dropped holder is finalized.
void collectForNative();

// The state whose collector takes the pressure (State sets it; nullptr when it closes).
void setNativePressureTarget(StateData* core);
StateData* nativePressureTarget();

}  // namespace engine::lua
