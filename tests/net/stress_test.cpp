// Eight connections, each flooded with 100,000 frames, all through the one shared queue lock
// and the packet pump: nothing may be lost, duplicated or reordered.
#include <algorithm>
#include <chrono>
#include <memory>

#include "tests/net/net_fixture.h"

namespace net_test {
namespace {

// All sockets connect before any flood is requested, then this one thread pumps them in turn until
// each has seen its last frame.
TEST(NetStress, EightFloodedConnectionsLoseNothing) {
    testing_support::LogCapture log;
    ManualTicks ticks;
    PeerProcess server({}, 300);
    constexpr int kConnections = 8;
    constexpr std::uint32_t kFrames = 100000;

    // After a mismatch the count resumes from the frame that came, so one gap counts once: 0, 1,
    // 3, 4 gives wrong = 1 and next = 5.
    struct Tally {
        std::uint32_t next = 0;
        std::uint32_t wrong = 0;
    };
    std::vector<std::unique_ptr<SocketNative>> sockets;
    std::vector<Tally> tallies(kConnections);
    std::vector<int> successes(kConnections, 0);
    for (int i = 0; i < kConnections; ++i) {
        auto s = std::make_unique<SocketNative>();
        s->setTickSource(ticks.source());
        s->setStatusListener([&successes, i](int st) { successes[i] += st == 1; });
        s->setRecivePackListener([&tallies, i](Bytes b) {
            Tally& t = tallies[i];
            // The number is the body's first four bytes, low byte first: 1, 2, 0, 0 reads as 513.
            // A body of another length becomes 0xFFFFFFFF, outside the run's 0 to 99999, and so
            // counts as wrong.
            std::uint32_t seq =
                b.size() == 8 ? std::uint32_t(b[0] | b[1] << 8 | b[2] << 16 | b[3] << 24) : ~0u;
            if (seq != t.next) ++t.wrong;
            t.next = seq + 1;
        });
        s->connect("127.0.0.1", server.port());
        sockets.push_back(std::move(s));
    }
    auto pumpAll = [&] {
        for (auto& s : sockets) s->handlerRecivePack();
    };
    ASSERT_TRUE(waitFor([&] {
        pumpAll();
        return std::all_of(successes.begin(), successes.end(), [](int n) { return n == 1; });
    }));
    // Asks for 100000 frames of 8 bytes, the length the listener insists on.
    Bytes flood = command("flood", bytes(std::to_string(kFrames) + " 8"));
    for (auto& s : sockets) s->send(flood);

    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    bool done = false;
    while (!done && std::chrono::steady_clock::now() < deadline) {
        pumpAll();
        // With >= a surplus frame still ends the loop, and the exact comparison below then reports
        // it without waiting out the 120 seconds.
        done = std::all_of(tallies.begin(), tallies.end(),
                           [](const Tally& t) { return t.next >= kFrames; });
        if (!done) std::this_thread::yield();
    }
    for (int i = 0; i < kConnections; ++i) {
        // Reaching the last number proves little alone, since a gap can be skipped over; only
        // together with wrong == 0 does it show that 0 to 99999 came once each, in order.
        EXPECT_EQ(tallies[i].next, kFrames) << "connection " << i;
        EXPECT_EQ(tallies[i].wrong, 0u) << "connection " << i;
        EXPECT_EQ(sockets[i]->queuedPackets(), 0u) << "connection " << i;  // nothing extra
    }
    EXPECT_TRUE(log.entries().empty());
}

}  // namespace
}  // namespace net_test
