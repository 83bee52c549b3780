#pragma once
// The trace: the last N events the profiler heard, kept in a ring while it records, and written
// as trace-event JSON (the "traceEvents" array form, timestamps in microseconds), which the
// trace viewers of the browsers and Perfetto open.
//
// What the ring cut off is mended on the way out, so the file always pairs: an async end whose
// begin was overwritten is left out, an async begin still open ends at the time of writing.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace engine::profile {

struct TraceEvent {
    const char* name = nullptr;
    std::int64_t ts = 0;      // ns since the epoch of nowNs()
    std::int64_t dur = 0;     // ns, complete events
    std::int64_t value = -1;  // a counter's value, a zone's count (-1: none)
    std::uint64_t id = 0;     // async events
    std::uint32_t tid = 0;
    char ph = 'X';  // X complete, i instant, C counter, b / e async begin / end
};

// Starts recording into a ring of `capacity` events (at least 16), dropping what it held.
void startTrace(std::size_t capacity);
void stopTrace();
bool tracing();
// The events held, oldest first.
std::vector<TraceEvent> traceEvents();
// The whole trace as JSON text.
std::string traceJson();
// Writes traceJson() to `file` (through a temporary beside it, so a reader never sees half a
// file); throws std::runtime_error naming the file when it cannot.
void writeTrace(const std::filesystem::path& file);

inline constexpr std::size_t kDefaultTraceEvents = 262144;

}  // namespace engine::profile
