/*
 * Supplies the default tick source from the monotonic clock, which wall-clock changes don't move.
 */
#include "src/net/tick.h"

#include <time.h>

namespace Korvane::socket {

std::int32_t platformTickCount() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    std::uint64_t ms = std::uint64_t(ts.tv_sec) * 1000u + std::uint64_t(ts.tv_nsec) / 1000000u;
    // Keeps the low 32 bits: 2147483648 ms, about 24.9 days, comes out as -2147483648.
    return std::int32_t(std::uint32_t(ms));
}

}  // namespace Korvane::socket
