#pragma once
// Between the profiler's sites and the trace's ring (not for other users).
#include <cstdint>

#include "engine/core/profile/trace.h"

namespace engine::profile::detail {

bool recording();
void record(const TraceEvent& e);
void recordThreadName(std::uint32_t tid, const char* name);

}  // namespace engine::profile::detail
