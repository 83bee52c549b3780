// The connection: connect, send, close, listeners and their messages.
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "tests/net/loopback.h"
#include "tests/net/net_fixture.h"
#include "tests/support/resident_memory.h"

namespace net_test {
namespace {

using testing_support::kMemoryMeasurable;
using testing_support::peakResidentKiB;
using testing_support::resetPeakResident;
using testing_support::residentKiB;

// A bare loopback listener that shows the exact bytes a client puts on the wire.
class RawListener {
  public:
    explicit RawListener(int backlog = 16) : fd_(loopback::listenOn(backlog, &port_)) {}
    ~RawListener() {
        if (peer_ != loopback::kNone) loopback::closeSocket(peer_);
        loopback::closeSocket(fd_);
    }
    int port() const { return port_; }
    // Takes the next connection within `ms`; false when none came.
    bool accept(int ms = 10000) {
        loopback::Handle next = loopback::acceptWithin(fd_, ms);
        if (next == loopback::kNone) return false;
        if (peer_ != loopback::kNone) loopback::closeSocket(peer_);
        peer_ = next;
        return true;
    }
    // Exactly n bytes, or fewer when the stream ends or stalls for 10 seconds.
    Bytes read(std::size_t n) {
        Bytes b(n);
        std::size_t got = 0;
        while (got < n) {
            long r = loopback::receiveWithin(peer_, b.data() + got, n - got, 10000);
            if (r <= 0) break;
            got += std::size_t(r);
        }
        b.resize(got);
        return b;
    }
    // Whether anything arrives within `ms`.
    bool quiet(int ms) {
        std::uint8_t c;
        return loopback::receiveWithin(peer_, &c, 1, ms) < 0;
    }

  private:
    int port_ = 0;
    loopback::Handle fd_ = loopback::kNone, peer_ = loopback::kNone;
};

class SocketTest : public NetTest {};

TEST_F(SocketTest, SendPutsTheLengthBeforeTheBody) {
    RawListener raw;
    Client c(ticks);
    c.socket.send(Bytes{9});  // not connected yet: nothing, and nothing written
    ASSERT_TRUE(c.open(raw.port()));
    ASSERT_TRUE(raw.accept());
    c.socket.send(Bytes{1, 2, 3});
    EXPECT_EQ(raw.read(5), (Bytes{3, 0, 1, 2, 3}));

    c.socket.send(Bytes{});
    EXPECT_EQ(countLog("发送数据包为空"), 1u);
    c.socket.send(Bytes(32768, 7));
    EXPECT_TRUE(log.contains("32768 bytes exceeds the frame limit of 32767 bytes"));
    EXPECT_TRUE(raw.quiet(100));

    Bytes largest(32767, 5);
    c.socket.send(largest);
    Bytes wire = raw.read(2 + 32767);
    ASSERT_EQ(wire.size(), 2u + 32767);
    EXPECT_EQ(wire[0], 0xFF);
    EXPECT_EQ(wire[1], 0x7F);
    EXPECT_EQ(log.entries().size(), 2u);
}

TEST_F(SocketTest, SendsNeverWaitForThePeerAndLeaveWholeAndInOrder) {
    RawListener raw;
    Client c(ticks);
    ASSERT_TRUE(c.open(raw.port()));
    ASSERT_TRUE(raw.accept());
    // Far more than the socket buffers hold, sent before the peer reads anything: a send that
    // waited for the peer would never return here.
    const int frames = 300;
    for (int i = 0; i < frames; ++i) {
        Bytes body(1000 + std::size_t(i) * 97 % 30000, std::uint8_t(i));
        body[0] = std::uint8_t(i >> 8);
        c.socket.send(body);
    }
    for (int i = 0; i < frames; ++i) {
        Bytes head = raw.read(2);
        ASSERT_EQ(head.size(), 2u) << "frame " << i;
        std::size_t n = std::size_t(head[0] | head[1] << 8);
        ASSERT_EQ(n, 1000 + std::size_t(i) * 97 % 30000) << "frame " << i;
        Bytes body = raw.read(n);
        ASSERT_EQ(body.size(), n);
        EXPECT_EQ(body[0], std::uint8_t(i >> 8));
        EXPECT_EQ(body[n - 1], std::uint8_t(i)) << "frame " << i;
    }
}

TEST_F(SocketTest, APeerThatNeverReadsGetsTheLinkClosed) {
    RawListener raw;  // accepts, and never reads a byte
    Client c(ticks);
    ASSERT_TRUE(c.open(raw.port()));
    ASSERT_TRUE(raw.accept());
    if (kMemoryMeasurable) {
        ASSERT_TRUE(resetPeakResident());
    }
    const long base = residentKiB();
    const Bytes body(32767, 3);
    int sent = 0;
    while (c.statuses.size() == 1 && sent < 4000) {  // 4000 frames are 125 MiB
        c.socket.send(body);
        ++sent;
    }
    const long growth = peakResidentKiB() - base;
    std::printf("closed after %d frames of 32769 bytes; peak growth %ld KiB\n", sent, growth);
    EXPECT_EQ(c.statuses, (std::vector<int>{1, 4}));
    EXPECT_FALSE(c.socket.isConnect());
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_NE(log.entries()[0].text.find("a frame of 32769 more would pass maxSendBytes "
                                         "(8388608): the server is not reading, the connection "
                                         "is closed"),
              std::string::npos)
        << log.entries()[0].text;
    // The kernel's buffers take some frames; everything else waited in the bound.
    EXPECT_LT(std::int64_t(sent) * 32769, SocketNative::kDefaultMaxSendBytes + (8 << 20));
    if (kMemoryMeasurable) {
        EXPECT_LT(growth, 16 * 1024);
    }

    // A bound of zero: the first frame the kernel cannot take whole waits, the next send
    // closes.
    c.statuses.clear();
    ASSERT_TRUE(c.open(raw.port()));
    ASSERT_TRUE(raw.accept());
    c.socket.maxSendBytes = 0;
    for (int i = 0; i < 4000 && c.statuses.size() == 1; ++i) c.socket.send(body);
    EXPECT_EQ(c.statuses, (std::vector<int>{1, 4}));
}

TEST_F(SocketTest, ConnectOnAConnectedObjectChangesNothing) {
    PeerProcess server;
    Client c(ticks);
    ASSERT_TRUE(c.open(server.port()));
    std::int32_t before = c.socket.receivePackTime();
    ticks.advance(500);
    c.socket.connect("localhost", 1);
    EXPECT_EQ(c.socket.ip, "127.0.0.1");
    EXPECT_EQ(c.socket.port, server.port());
    EXPECT_EQ(c.socket.receivePackTime(), before);
    EXPECT_TRUE(c.socket.isConnect());
    c.sendCommand("echo", bytes("still"));
    ASSERT_TRUE(c.pumpUntil([&] { return !c.packets.empty(); }));
    EXPECT_EQ(c.packets[0], bytes("still"));
    EXPECT_EQ(c.statuses, (std::vector<int>{1}));
}

TEST_F(SocketTest, CloseReportsClosedEveryTime) {
    Client c(ticks);
    c.socket.close();  // never connected
    c.socket.close();
    EXPECT_EQ(c.statuses, (std::vector<int>{4, 4}));
    EXPECT_FALSE(c.socket.isConnect());

    c.socket.setStatusListener([](int s) {
        if (s == 4) throw std::runtime_error("listener broke");
    });
    c.socket.close();
    EXPECT_EQ(countLog("连接状态回调ERROR:listener broke"), 1u);

    c.socket.clearListeners();
    c.socket.close();
    EXPECT_EQ(c.statuses.size(), 2u);
    EXPECT_EQ(log.entries().size(), 1u);
}

TEST_F(SocketTest, CloseDropsQueuedPacketsAndPushesTheSilenceBack) {
    PeerProcess server;
    Client c(ticks);
    c.socket.closeTimeOut = 5000;
    ASSERT_TRUE(c.open(server.port()));
    c.sendCommand("flood", bytes("5 4"));
    ASSERT_TRUE(c.waitQueued(5));
    ticks.set(0x7FFFFFFF - 1000);  // the sum wraps
    c.socket.close();
    EXPECT_EQ(c.socket.queuedPackets(), 0u);
    EXPECT_FALSE(c.socket.isConnect());
    EXPECT_EQ(c.socket.receivePackTime(), std::int32_t(0x7FFFFFFFu - 1000 + 5000));
    c.socket.handlerRecivePack();
    EXPECT_TRUE(c.packets.empty());
    EXPECT_EQ(c.statuses, (std::vector<int>{1, 4}));

    // The same object connects again and works as new.
    ASSERT_TRUE(c.open(server.port()));
    c.sendCommand("echo", bytes("again"));
    ASSERT_TRUE(c.pumpUntil([&] { return !c.packets.empty(); }));
    EXPECT_EQ(c.packets[0], bytes("again"));
    EXPECT_EQ(c.statuses, (std::vector<int>{1, 4, 1}));
}

TEST_F(SocketTest, FailedAttemptsReportNothing) {
    int closedPort;
    {
        RawListener gone;
        closedPort = gone.port();
    }
    Client c(ticks);
    c.socket.connect("127.0.0.1", closedPort);  // refused
    EXPECT_EQ(c.socket.ip, "127.0.0.1");
    EXPECT_EQ(c.socket.port, closedPort);
    c.pumpUntil([] { return false; }, 0.3);
    EXPECT_FALSE(c.socket.isConnect());
    EXPECT_TRUE(c.statuses.empty());
    EXPECT_TRUE(log.entries().empty());
    // The silence check does not run on a socket that is not connected.
    ticks.advance(1000000);
    c.socket.handlerRecivePack();
    EXPECT_TRUE(log.entries().empty());
}

TEST_F(SocketTest, ALookupThatFailsWritesItsOwnText) {
    Client c(ticks);
    c.socket.isUseDns = true;
    c.socket.connect("", 80);  // fails inside the resolver, without asking any name server
    ASSERT_TRUE(waitFor([&] { return !log.entries().empty(); }));
    EXPECT_EQ(log.entries()[0].text, "Name or service not known");
    EXPECT_EQ(log.entries()[0].kind, engine::LogKind::Plain);
    c.pumpUntil([] { return false; }, 0.1);
    EXPECT_TRUE(c.statuses.empty());
}

TEST_F(SocketTest, APendingAttemptIsGivenUpForANewOne) {
    // A backlog of zero lets one connection through and leaves the next ones pending.
    RawListener stuck(0);
    SocketNative filler;
    filler.connect("127.0.0.1", stuck.port());
    ASSERT_TRUE(waitFor([&] { return filler.isConnect(); }));
    PeerProcess server;

    Client c(ticks);
    c.socket.connect("127.0.0.1", stuck.port());
    c.pumpUntil([] { return false; }, 0.2);
    ASSERT_FALSE(c.socket.isConnect());
    ASSERT_TRUE(c.open(server.port()));
    // Make room in the backlog: the given-up attempt is gone and never completes.
    ASSERT_TRUE(stuck.accept());
    EXPECT_FALSE(stuck.accept(200));
    c.pumpUntil([] { return false; }, 0.2);
    EXPECT_EQ(c.statuses, (std::vector<int>{1}));
    c.sendCommand("echo", bytes("new"));
    ASSERT_TRUE(c.pumpUntil([&] { return !c.packets.empty(); }));
    EXPECT_EQ(c.packets[0], bytes("new"));
}

}  // namespace
}  // namespace net_test
