/*
 * Supplies the default tick count from the monotonic clock, minus the time spent in holds, so that
 * a hold leaves no jump.
 */
#include "src/net/tick.h"

#include <time.h>

#include <atomic>

namespace Korvane::socket {
namespace {

std::uint64_t monotonicMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::uint64_t(ts.tv_sec) * 1000u + std::uint64_t(ts.tv_nsec) / 1000000u;
}

// Milliseconds the clock stood still, and when the present hold began (0: none).
std::atomic<std::uint64_t> gHeld{0};
std::atomic<std::uint64_t> gHoldStart{0};

}  // namespace

std::int32_t platformTickCount() {
    std::uint64_t ms = monotonicMs();
    std::uint64_t start = gHoldStart.load();
    // At 10000 ms, with 500 ms of past holds and one begun at 9000, this gives 10000 - (500 +
    // 1000) = 8500.
    ms -= gHeld.load() + (start ? ms - start : 0);
    return std::int32_t(std::uint32_t(ms));
}

void holdTicks(bool held) {
    std::uint64_t now = monotonicMs();
    if (held) {
        std::uint64_t none = 0;
        // Succeeds only from 0, so a repeated hold keeps the first start.
        gHoldStart.compare_exchange_strong(none, now);
    } else if (std::uint64_t start = gHoldStart.exchange(0)) {
        gHeld.fetch_add(now - start);
    }
}

}  // namespace Korvane::socket
