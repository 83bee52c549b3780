// The connection's clock stands while a debugger holds it, so a silence check does not count the
// time the scripts stood at a breakpoint.
#include <gtest/gtest.h>

#include <chrono>

#include "src/net/tick.h"

namespace {

using namespace Korvane::socket;

// Spins (no sleep) until the platform clock has moved on by at least `ms`.
void spinPast(int ms) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms + 1);
    while (std::chrono::steady_clock::now() < until) {
    }
}

TEST(TickHold, HeldTimeDoesNotCount) {
    std::int32_t before = platformTickCount();
    holdTicks(true);
    std::int32_t held = platformTickCount();
    spinPast(50);
    EXPECT_LE(tickDiff(platformTickCount(), held), 1);
    holdTicks(true);  // holds do not nest: one release ends it
    holdTicks(false);
    spinPast(3);
    std::int32_t after = platformTickCount();
    EXPECT_GE(tickDiff(after, held), 3);
    EXPECT_LT(tickDiff(after, before), 40);  // the held stretch is missing
}

}  // namespace
