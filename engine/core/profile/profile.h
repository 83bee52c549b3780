#pragma once
// Where the time goes: every subsystem marks its work here as zones (a name, a start and a
// length on the thread that did it), counters and instants, and two listeners may take them:
// the trace (a ring of the last N events, written as trace-event JSON) and the frame statistics
// (this frame's phase times, a history of frame times, running totals of the counters).
//
// Off until one of them is switched on, and then the cost at every site is one relaxed load of
// one flag and a branch that always goes the same way: no clock is read, nothing is allocated.
// Sites therefore test active() before they build a name:
//
//   engine::profile::Zone zone("Canvas");            // a literal: costs nothing more
//   if (engine::profile::active()) zone.rename(engine::profile::intern(text));
//
// Names are `const char*` that live for the process: string literals, or what intern() gave.
// Any thread may report; zones of one thread nest (a zone ends before the one around it).
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

namespace engine::profile {

namespace detail {
inline std::atomic<bool> gActive{false};
}

inline bool active() {
    return detail::gActive.load(std::memory_order_relaxed);
}

// Nanoseconds on the steady clock since the profiler's epoch (its first use in the process).
std::int64_t nowNs();

// A stable copy of `name` (the same pointer for the same text). The table is bounded: past
// kMaxNames distinct names every new one comes back as "(other)".
const char* intern(std::string_view name);
inline constexpr std::size_t kMaxNames = 8192;

// The calling thread's number in the trace (the main thread is the first to report) and its
// name there.
std::uint32_t threadId();
void nameThread(const char* name);

// The frame phases the statistics keep apart, in frame order.
enum class Phase : std::uint8_t { Events, Update, Canvas, Render, Present, None };
inline constexpr int kPhaseCount = 5;
const char* phaseName(Phase p);

// One piece of work on this thread, from construction to destruction (or end()).
class Zone {
  public:
    explicit Zone(const char* name, Phase phase = Phase::None) {
        if (active()) [[unlikely]]
            begin(name, phase);
    }
    ~Zone() {
        if (start_ >= 0) [[unlikely]]
            end();
    }
    Zone(const Zone&) = delete;
    Zone& operator=(const Zone&) = delete;

    bool recording() const { return start_ >= 0; }
    void rename(const char* name) { name_ = name; }
    // A number the trace shows with the zone (packets in a batch, bytes moved).
    void setCount(std::int64_t n) { count_ = n; }
    void end();

  private:
    void begin(const char* name, Phase phase);
    const char* name_ = nullptr;
    std::int64_t start_ = -1;
    std::int64_t count_ = -1;
    Phase phase_ = Phase::None;
};

// A zone whose length is already known (measured elsewhere, or begun by a script).
void complete(const char* name, std::int64_t startNs, std::int64_t endNs, std::int64_t count = -1);
// Zones opened and closed by separate calls (a script's Begin and End) on this thread: End
// closes the innermost one open. An end with none open does nothing; while the profiler is off
// neither records, and ending forgets the open ones. At most kMaxOpenZones stay open.
void beginZone(const char* name);
void endZone();
inline constexpr std::size_t kMaxOpenZones = 256;
// A moment: a garbage-collection cycle ended, a trace was written.
void instant(const char* name);
// A value over time (the trace draws it as a graph).
void counter(const char* name, std::int64_t value);
// Work that spans frames and overlaps other work of its kind (a download): begin and end are
// matched by name and id.
void asyncBegin(const char* name, std::uint64_t id);
void asyncEnd(const char* name, std::uint64_t id);

// A running total that sites add to while active() and readers sample (bytes received,
// packets, downloads running). Thread safe.
class Total {
  public:
    void add(std::int64_t n) {
        if (active()) [[unlikely]]
            value_.fetch_add(n, std::memory_order_relaxed);
    }
    // Counts even while the profiler is off: for gauges of rare events (a download starts),
    // which must read right whenever a listener comes.
    void adjust(std::int64_t n) { value_.fetch_add(n, std::memory_order_relaxed); }
    std::int64_t value() const { return value_.load(std::memory_order_relaxed); }

  private:
    std::atomic<std::int64_t> value_{0};
};

// The totals the engine and the shell keep, by what they count.
struct Totals {
    Total socketBytesIn, socketBytesOut, packetsIn, packetsOut;
    Total downloadsRunning, downloadsDone;
    Total gcCycles;
};
Totals& totals();

// The shell marks each call into the scripts while the profiler is on; the Lua sampler takes
// the mark to tell a sample that waited for the call (the time went to native code before it)
// from one taken inside it. This thread's mark.
void markScriptEntry();
bool takeScriptEntry();

// Listeners switch the profiler on; it stays on while any of them is.
enum class Listener : std::uint8_t { Trace = 1, Stats = 2, LuaSampler = 4 };
void listen(Listener l, bool on);
bool listening(Listener l);

}  // namespace engine::profile
