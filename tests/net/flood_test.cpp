// A server that floods faster than the scripts pump: the receive queue holds it back, so the
// player's memory stays small, and still every frame arrives, whole and in order.
#include <chrono>
#include <cstdio>

#include "tests/net/net_fixture.h"
#include "tests/support/resident_memory.h"

namespace net_test {
namespace {

using testing_support::kMemoryMeasurable;
using testing_support::peakResidentKiB;
using testing_support::resetPeakResident;
using testing_support::residentKiB;

// Well above what the bounded queue and the test itself need (about 2 MiB), far below the
// tens of megabytes that the floods below put on the wire.
constexpr long kAllowedGrowthKiB = 8 * 1024;

struct Flood {
    const char* name;
    std::uint32_t frames;
    int size;
    int batch;  // maxBachNum while the flood is pumped
};

void PrintTo(const Flood& f, std::ostream* os) {
    *os << f.name;
}

class NetFlood : public ::testing::TestWithParam<Flood> {};

TEST_P(NetFlood, ResidentMemoryStaysSmallAndEveryFrameArrivesInOrder) {
    const Flood& f = GetParam();
    testing_support::LogCapture log;
    ManualTicks ticks;
    PeerProcess server;
    SocketNative s;
    s.setTickSource(ticks.source());
    int successes = 0;
    s.setStatusListener([&](int st) { successes += st == 1; });
    std::uint32_t next = 0, wrong = 0;
    s.setRecivePackListener([&](Bytes b) {
        // Bodies of four bytes or more carry their number, then the pattern i % 251.
        bool ok = b.size() == std::size_t(f.size);
        if (ok && f.size >= 4) {
            ok = std::uint32_t(b[0] | b[1] << 8 | b[2] << 16 | b[3] << 24) == next;
            for (std::size_t i = 4; ok && i < b.size(); i += 997) ok = b[i] == i % 251;
            ok = ok && b.back() == (b.size() - 1) % 251;
        }
        wrong += !ok;
        ++next;
    });
    s.connect("127.0.0.1", server.port());
    ASSERT_TRUE(waitFor([&] {
        s.handlerRecivePack();
        return successes == 1;
    }));

    if (kMemoryMeasurable) {
        ASSERT_TRUE(resetPeakResident());
    }
    const long base = residentKiB();
    const auto start = std::chrono::steady_clock::now();
    s.send(command("flood", bytes(std::to_string(f.frames) + " " + std::to_string(f.size))));

    // The scripts pump nothing for a while (a loading screen): the queue fills to its bound and
    // the rest of the flood waits in the server.
    waitFor([&] { return s.queuedPackets() >= f.frames; }, 0.5);
    const std::size_t heldBytes = s.queuedBytes();
    const std::size_t heldPackets = s.queuedPackets();
    const long heldGrowth = peakResidentKiB() - base;

    // Then they pump as a game does, a batch a frame.
    s.maxBachNum = f.batch;
    ASSERT_TRUE(waitFor(
        [&] {
            s.handlerRecivePack();
            return next >= f.frames;
        },
        60))
        << next << " of " << f.frames << " frames";
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const long growth = peakResidentKiB() - base;
    std::printf(
        "flood of %u frames of %d bytes (%.1f MiB on the wire): held %zu packets "
        "(%zu bytes counted); peak growth %ld KiB while held, %ld KiB in all; %.2f s\n",
        f.frames, f.size, double(f.frames) * (f.size + 2) / 1048576.0, heldPackets, heldBytes,
        heldGrowth, growth, seconds);

    EXPECT_EQ(next, f.frames);
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(s.queuedPackets(), 0u);
    EXPECT_TRUE(s.isConnect());
    EXPECT_TRUE(log.entries().empty());
    // Past the bound by no more than one read's worth of frames.
    EXPECT_LT(heldPackets, f.frames);
    EXPECT_LE(heldBytes, std::size_t(s.maxReceiveBytes()) +
                             64 * 1024 / (f.size + 2) * std::size_t(f.size + 64) +
                             std::size_t(f.size + 64));
    if (!kMemoryMeasurable) GTEST_SKIP() << "memory is not measured under a sanitizer";
    EXPECT_LT(heldGrowth, kAllowedGrowthKiB);
    EXPECT_LT(growth, kAllowedGrowthKiB);
}

INSTANTIATE_TEST_SUITE_P(
    Floods, NetFlood,
    ::testing::Values(
        // The largest frames, pumped thirty a frame.
        Flood{"largest", 2000, 32767, 30},
        // Three-byte frames: counted by their bodies alone, a bound in bytes would let a million
        // of them in; the pump takes what is queued at each call.
        Flood{"tiny", 2000000, 1, 1000000}),
    [](const ::testing::TestParamInfo<Flood>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace net_test
