/*
 * Times stretches of work and passes them on. A Zone adds its phase time to FrameStats and, while
 * recording is on, also goes to the recorder as an event; beginZone and endZone pair up through a
 * per-thread stack and feed the recorder alone. Events carry times from one shared clock and a
 * small thread number. listen keeps one bit per listener and derives the active flag from them.
 */
#include "engine/core/profile/profile.h"

#include <chrono>
#include <mutex>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/core/profile/frame_stats.h"
#include "engine/core/profile/recorder.h"

namespace engine::profile {
namespace {

const auto gEpoch = std::chrono::steady_clock::now();

std::atomic<std::uint8_t> gListeners{0};
std::atomic<std::uint32_t> gNextThread{1};
thread_local std::uint32_t tThread = 0;

struct OpenZone {
    const char* name;
    std::int64_t start;
};
thread_local std::vector<OpenZone> tOpen;
thread_local std::size_t tTooDeep = 0;  // begun past kMaxOpenZones, not kept
thread_local bool tScriptEntry = false;

struct Names {
    std::mutex lock;
    std::unordered_set<std::string> set;  // nodes stay put: their c_str() are the names
};
Names& names() {
    static Names* n = new Names;  // outlives every thread that reports at exit
    return *n;
}

}  // namespace

std::int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() -
                                                                gEpoch)
        .count();
}

// Returned pointers stay valid for the rest of the run, since nothing is erased. Once kMaxNames
// are held, known names are still found but new ones share "(other)", which bounds the memory
// used.
const char* intern(std::string_view name) {
    Names& n = names();
    std::lock_guard g(n.lock);
    auto it = n.set.find(std::string(name));
    if (it != n.set.end()) return it->c_str();
    if (n.set.size() >= kMaxNames) return "(other)";
    return n.set.emplace(name).first->c_str();
}

std::uint32_t threadId() {
    if (tThread == 0) tThread = gNextThread.fetch_add(1, std::memory_order_relaxed);
    return tThread;
}

void nameThread(const char* name) {
    detail::recordThreadName(threadId(), name);
}

const char* phaseName(Phase p) {
    // Indexed by the phase's value, so the names must keep the order of the enum.
    static constexpr const char* kNames[] = {"Events", "Update", "Canvas", "Render", "Present"};
    return p < Phase::None ? kNames[int(p)] : "";
}

void Zone::begin(const char* name, Phase phase) {
    name_ = name;
    phase_ = phase;
    start_ = nowNs();
}

void Zone::end() {
    // A negative start marks a zone that is not open, so a second end does nothing.
    if (start_ < 0) return;
    const std::int64_t stop = nowNs();
    if (phase_ != Phase::None) FrameStats::addPhase(phase_, stop - start_);
    if (detail::recording())
        detail::record({.name = name_,
                        .ts = start_,
                        .dur = stop - start_,
                        .value = count_,
                        .tid = threadId(),
                        .ph = 'X'});
    start_ = -1;
}

void complete(const char* name, std::int64_t startNs, std::int64_t endNs, std::int64_t count) {
    if (!detail::recording()) return;
    detail::record({.name = name,
                    .ts = startNs,
                    .dur = endNs > startNs ? endNs - startNs : 0,
                    .value = count,
                    .tid = threadId(),
                    .ph = 'X'});
}

void beginZone(const char* name) {
    if (!active()) return;
    // Zones past the limit are only counted, so that their ends can be matched: with two too many,
    // the next two endZone calls use up the count and the third pops a kept zone.
    if (tOpen.size() >= kMaxOpenZones) {
        ++tTooDeep;
        return;
    }
    tOpen.push_back({name, nowNs()});
}

void endZone() {
    // When listening stops with zones open, they are forgotten here, so a later endZone cannot
    // pair with a stale start.
    if (!active()) {
        tOpen.clear();
        tTooDeep = 0;
        return;
    }
    if (tTooDeep > 0) {
        --tTooDeep;
        return;
    }
    // The matching begin may have come before listening was on, and so was not kept.
    if (tOpen.empty()) return;
    const OpenZone z = tOpen.back();
    tOpen.pop_back();
    complete(z.name, z.start, nowNs());
}

void instant(const char* name) {
    if (!detail::recording()) return;
    detail::record({.name = name, .ts = nowNs(), .tid = threadId(), .ph = 'i'});
}

void counter(const char* name, std::int64_t value) {
    if (!detail::recording()) return;
    detail::record({.name = name, .ts = nowNs(), .value = value, .tid = threadId(), .ph = 'C'});
}

void asyncBegin(const char* name, std::uint64_t id) {
    if (!detail::recording()) return;
    detail::record({.name = name, .ts = nowNs(), .id = id, .tid = threadId(), .ph = 'b'});
}

void asyncEnd(const char* name, std::uint64_t id) {
    if (!detail::recording()) return;
    detail::record({.name = name, .ts = nowNs(), .id = id, .tid = threadId(), .ph = 'e'});
}

void markScriptEntry() {
    tScriptEntry = true;
}

// Reads and clears in one step, so a mark is taken once, and only on the thread that set it.
bool takeScriptEntry() {
    return std::exchange(tScriptEntry, false);
}

Totals& totals() {
    static Totals t;
    return t;
}

void listen(Listener l, bool on) {
    const auto bit = std::uint8_t(l);
    // fetch_or and fetch_and return the value before the change, so the bit is applied again to
    // get the new one: with 1 set, adding 2 returns 1 and now becomes 3.
    const std::uint8_t now =
        on ? gListeners.fetch_or(bit) | bit : gListeners.fetch_and(~bit) & ~bit;
    detail::gActive.store(now != 0, std::memory_order_relaxed);
}

bool listening(Listener l) {
    return (gListeners.load() & std::uint8_t(l)) != 0;
}

}  // namespace engine::profile
