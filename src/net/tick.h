#pragma once
// The connection's clock: milliseconds since system start as a 32-bit counter that wraps
// around. Differences of two readings are taken modulo 2^32.
#include <cstdint>
#include <functional>

namespace Korvane::socket {

using TickSource = std::function<std::int32_t()>;

std::int32_t platformTickCount();
// Stops the platform's count while held (a debugger has the scripts standing): a connection's
// silence check must not count the time a programmer spends looking at a stopped stack, while
// its receive thread goes on filling the queue. Main thread; holds do not nest.
void holdTicks(bool held);

// a - b as a wrapping 32-bit difference.
inline std::int32_t tickDiff(std::int32_t a, std::int32_t b) {
    return std::int32_t(std::uint32_t(a) - std::uint32_t(b));
}
inline std::int32_t tickAdd(std::int32_t a, std::int32_t b) {
    return std::int32_t(std::uint32_t(a) + std::uint32_t(b));
}

}  // namespace Korvane::socket
