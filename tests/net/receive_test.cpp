// The receive loop and the packet pump against the test server.
#include <stdexcept>

#include "tests/net/net_fixture.h"
#ifdef _WIN32
#include <windows.h>
#endif

namespace net_test {
namespace {

// Checks how a client socket cuts a byte stream into packets, hands them over and gives a
// connection up, with a peer on loopback at the other end. A command sent through the client makes
// the peer answer; a receive thread queues the frames it reads, and handlerRecivePack passes them
// to the listener on the test's own thread. Tests therefore use waitQueued or waitFor while the
// receive thread works alone, and pumpUntil where delivery has to go on as well. Silence is
// measured on the fixture's ticks, which the tests set and advance by hand, so a minute's timeout
// costs no real time.
class ReceiveTest : public NetTest {
  protected:
    PeerProcess server{{"--ipv6"}};
};

// Windows itself reports a reset to recv, Wine (as of 8.0) an orderly end of the stream.
bool underWine() {
#ifdef _WIN32
    // ntdll is loaded in every Windows process, so the handle is borrowed, not loaded, and needs
    // no release.
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    // Wine's ntdll exports this function and Windows' own does not, so finding the name is enough;
    // it is not called.
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
#else
    return false;
#endif
}

// Both prefixes are compared byte for byte with the log, and the error's own text follows directly
// after them.
const std::string kReceiveError = "监听收包错误ERROR：";
const std::string kPacketError = "协议包回调出错";

TEST_F(ReceiveTest, FramesAreCutWhateverTheSegments) {
    Client c(ticks);
    ASSERT_TRUE(c.open(server.port()));
    // Each length is two bytes, low byte first: 02 00 announces AA BB, and 01 00 announces CC.
    const Bytes stream = {0x02, 0x00, 0xAA, 0xBB, 0x01, 0x00, 0xCC};
    const std::vector<Bytes> expected = {{0xAA, 0xBB}, {0xCC}};
    c.sendCommand("raw", stream);  // one segment
    ASSERT_TRUE(c.pumpUntil([&] { return c.packets.size() == 2; }));
    EXPECT_EQ(c.packets, expected);
    // Without this the two packets of the first round would satisfy the next wait at once.
    c.packets.clear();
    c.sendCommand("split", stream);  // one byte per segment
    ASSERT_TRUE(c.pumpUntil([&] { return c.packets.size() == 2; }));
    EXPECT_EQ(c.packets, expected);
}

TEST_F(ReceiveTest, AnEmptyFrameDeliversNothing) {
    Client c(ticks);
    ASSERT_TRUE(c.open(server.port()));
    // Three frames in one go: 11, then a length of zero, then 22. A reader that mishandled the
    // zero would lose its place and miss 22.
    c.sendCommand("raw", {0x01, 0x00, 0x11, 0x00, 0x00, 0x01, 0x00, 0x22});
    c.sendCommand("zero");
    // Frames arrive in order, so this answer marks the point where the empty one before it has
    // been dealt with.
    c.sendCommand("echo", bytes("after"));
    ASSERT_TRUE(c.pumpUntil([&] { return c.packets.size() == 3; }));
    EXPECT_EQ(c.packets, (std::vector<Bytes>{{0x11}, {0x22}, bytes("after")}));
}

TEST_F(ReceiveTest, TheLargestBodyArrivesWhole) {
    Client c(ticks);
    ASSERT_TRUE(c.open(server.port()));
    c.sendCommand("big");
    // A second frame behind the large one shows that the reader stopped exactly at the end of the
    // body.
    c.sendCommand("echo", bytes("next"));
    ASSERT_TRUE(c.pumpUntil([&] { return c.packets.size() == 2; }));
    // 32767 is the largest value a signed 16-bit length can hold.
    ASSERT_EQ(c.packets[0].size(), 32767u);
    // Samples one byte in a thousand against the peer's pattern; byte 1000, for example, must be
    // 1000 % 251 = 247.
    for (std::size_t i = 0; i < 32767; i += 1000) ASSERT_EQ(c.packets[0][i], i % 251) << i;
    EXPECT_EQ(c.packets[1], bytes("next"));
}

// The listener that views bodies (the scripts' form) sees the same bodies as one given arrays,
// small ones out of the receive thread's blocks and large ones received in place; replaced from
// inside its call by the other form, the next packet goes to the new one.
TEST_F(ReceiveTest, AViewingListenerSeesTheSameBodies) {
    Client c(ticks);
    ASSERT_TRUE(c.open(server.port()));
    std::vector<Bytes> viewed;
    c.socket.setRecivePackView([&](std::span<const std::uint8_t> b) {
        // A span owns nothing, so the bytes are copied out while the call lasts.
        viewed.emplace_back(b.begin(), b.end());
        // The swap is the last thing the listener does, so none of its captures are used once it
        // has been replaced.
        if (viewed.size() == 3)
            c.socket.setRecivePackListener([&](Bytes b2) { c.packets.push_back(std::move(b2)); });
    });
    c.sendCommand("echo", bytes("one"));
    c.sendCommand("big");
    c.sendCommand("echo", bytes("three"));
    c.sendCommand("echo", bytes("four"));
    // The four packets are split between the two listeners, so only the sum tells that the last
    // has come.
    ASSERT_TRUE(c.pumpUntil([&] { return viewed.size() + c.packets.size() == 4; }));
    ASSERT_EQ(viewed.size(), 3u);
    EXPECT_EQ(viewed[0], bytes("one"));
    ASSERT_EQ(viewed[1].size(), 32767u);
    for (std::size_t i = 0; i < 32767; i += 1000) ASSERT_EQ(viewed[1][i], i % 251) << i;
    EXPECT_EQ(viewed[2], bytes("three"));
    EXPECT_EQ(c.packets, std::vector<Bytes>{bytes("four")});
}

TEST_F(ReceiveTest, DeliveryIsBoundedByMaxBachNum) {
    Client c(ticks);
    ASSERT_TRUE(c.open(server.port()));
    c.socket.maxBachNum = 0;
    c.sendCommand("flood", bytes("45 4"));
    ASSERT_TRUE(c.waitQueued(45));
    // With a batch of zero the call delivers nothing and leaves the queue as it was.
    c.socket.handlerRecivePack();
    EXPECT_TRUE(c.packets.empty());
    EXPECT_EQ(c.socket.queuedPackets(), 45u);

    c.socket.maxBachNum = 30;
    // The 45 packets go out as 30 and then the remaining 15.
    c.socket.handlerRecivePack();
    EXPECT_EQ(c.packets.size(), 30u);
    c.socket.handlerRecivePack();
    ASSERT_EQ(c.packets.size(), 45u);
    // The peer numbers its flood from zero at the start of each body, low byte first, so this
    // checks the order as well.
    for (std::uint8_t i = 0; i < 45; ++i) EXPECT_EQ(c.packets[i], (Bytes{i, 0, 0, 0}));
}

TEST_F(ReceiveTest, WithoutAListenerPacketsAreDropped) {
    Client c(ticks);
    ASSERT_TRUE(c.open(server.port()));
    c.socket.setRecivePackListener(nullptr);
    c.sendCommand("flood", bytes("45 4"));
    ASSERT_TRUE(c.waitQueued(45));
    c.socket.handlerRecivePack();
    // Packets leave the queue in the usual batches even with nobody to take them: 45 less 30
    // leaves 15.
    EXPECT_EQ(c.socket.queuedPackets(), 15u);
    c.socket.handlerRecivePack();
    EXPECT_EQ(c.socket.queuedPackets(), 0u);
    EXPECT_TRUE(log.entries().empty());
}

TEST_F(ReceiveTest, AThrowingListenerLosesOnlyItsPacket) {
    Client c(ticks);
    ASSERT_TRUE(c.open(server.port()));
    std::vector<Bytes> got;
    c.socket.setRecivePackListener([&](Bytes b) {
        if (got.empty() && b[0] == 0) {
            // The empty entry stands for the lost packet and makes the condition false from here
            // on, so the listener throws once. It also accounts for the size of 3 below: one
            // placeholder and packets 1 and 2.
            got.push_back({});
            throw std::runtime_error("bad packet");
        }
        got.push_back(std::move(b));
    });
    c.sendCommand("flood", bytes("3 4"));
    ASSERT_TRUE(c.waitQueued(3));
    c.socket.handlerRecivePack();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[1], (Bytes{1, 0, 0, 0}));
    EXPECT_EQ(got[2], (Bytes{2, 0, 0, 0}));
    // The exception's own text is appended to the prefix.
    EXPECT_EQ(countLog(kPacketError + "bad packet"), 1u);
}

TEST_F(ReceiveTest, AListenerThatClosesEndsTheBatchWithErrors) {
    Client c(ticks);
    ASSERT_TRUE(c.open(server.port()));
    int calls = 0;
    c.socket.setRecivePackListener([&](Bytes) {
        ++calls;
        c.socket.close();
    });
    c.sendCommand("flood", bytes("5 4"));
    ASSERT_TRUE(c.waitQueued(5));
    c.socket.handlerRecivePack();
    EXPECT_EQ(calls, 1);
    // The batch was set at five packets before the first call. Closing empties the queue, so the
    // four turns left find nothing and log an error each.
    EXPECT_EQ(countLogPrefix(kPacketError), 4u);
    EXPECT_EQ(countLog(kPacketError + "the packet queue is empty"), 4u);
    // 1 reports the connect and 4 the close.
    EXPECT_EQ(c.statuses, (std::vector<int>{1, 4}));
}

TEST_F(ReceiveTest, SilenceClosesAfterMoreThanCloseTimeOut) {
    struct Case {
        std::int32_t start;
        int timeout;
        const char* message;
    };
    // The second start lies 30000 ticks below the largest 32-bit value, so the clock turns
    // negative within the timeout and the elapsed time must be taken with wrap-around. The third
    // crosses zero, and its 1500 ms appear in the message as 1 whole second.
    for (Case k : {Case{1000, 60000, "60秒内没有收到任何协议，断开连接"},
                   Case{0x7FFFFFFF - 30000, 60000, "60秒内没有收到任何协议，断开连接"},  // wraps
                   Case{-5, 1500, "1秒内没有收到任何协议，断开连接"}}) {
        log.clear();
        // The clock is set before the connect, because the silence is counted from there.
        ticks.set(k.start);
        Client c(ticks);
        c.socket.closeTimeOut = k.timeout;
        ASSERT_TRUE(c.open(server.port()));
        // Silence of exactly closeTimeOut is still allowed; the single tick added further down is
        // what closes the connection.
        ticks.advance(k.timeout);
        c.socket.handlerRecivePack();
        EXPECT_TRUE(c.socket.isConnect()) << k.timeout;
        EXPECT_TRUE(log.entries().empty());
        ticks.advance(1);
        c.socket.handlerRecivePack();
        EXPECT_FALSE(c.socket.isConnect());
        EXPECT_EQ(countLog(k.message), 1u);
        EXPECT_EQ(c.statuses, (std::vector<int>{1, 4}));
    }
}

TEST_F(ReceiveTest, EveryFrameHeaderIsASignOfLife) {
    Client c(ticks);
    ASSERT_TRUE(c.open(server.port()));
    ticks.advance(50000);
    c.sendCommand("zero");  // a frame that delivers nothing still counts
    // The receive thread stamps the time on its own, so the clock must stand still until it has
    // done so; moving on earlier could give a later stamp.
    ASSERT_TRUE(waitFor([&] { return c.socket.receivePackTime() == *ticks.now; }));
    // This is 110000 ticks after the connect but only 60000 after the empty frame, so the link
    // holds until one more tick passes.
    ticks.advance(60000);
    c.socket.handlerRecivePack();
    EXPECT_TRUE(c.socket.isConnect());
    ticks.advance(1);
    c.socket.handlerRecivePack();
    EXPECT_FALSE(c.socket.isConnect());
}

TEST_F(ReceiveTest, HoldingTheServerBackIsNotItsSilence) {
    Client c(ticks);
    ASSERT_TRUE(c.open(server.port()));
    c.socket.maxBachNum = 0;
    c.socket.setMaxReceiveBytes(0);  // one read fills the queue
    // 300 bodies of 4096 bytes are about 1.2 MB, far more than the queue may take in under this
    // limit.
    c.sendCommand("flood", bytes("300 4096"));
    ASSERT_TRUE(c.waitQueued(1));
    // The rest of the flood waits in the socket while the queue is full: no silence at all.
    ticks.advance(60001);
    // No packet is delivered here, yet the time moves up to the new tick: data waiting in the
    // socket counts as a sign of life.
    ASSERT_TRUE(waitFor([&] { return c.socket.receivePackTime() == *ticks.now; }));
    c.socket.handlerRecivePack();
    EXPECT_TRUE(c.socket.isConnect());
    // Fewer than 300 queued proves that part of the flood really was held back.
    EXPECT_LT(c.socket.queuedPackets(), 300u);

    // Delivering makes room in the queue, so reading resumes and the rest of the flood follows.
    c.socket.maxBachNum = 30;
    ASSERT_TRUE(c.pumpUntil([&] { return c.packets.size() == 300; }));
    // Numbers above 255 need the second byte: 299 arrives as 43 and 1, and 43 | 1 << 8 is 299.
    for (std::uint32_t i = 0; i < 300; ++i)
        ASSERT_EQ(c.packets[i][0] | c.packets[i][1] << 8, int(i)) << i;

    // A full queue with nothing more on the way: the server's silence counts as before.
    c.socket.maxBachNum = 0;
    c.sendCommand("echo", bytes("last"));
    ASSERT_TRUE(c.waitQueued(1));
    // The clock has not moved since the advance above, so the next 60001 ticks are counted from
    // this packet.
    ASSERT_EQ(c.socket.receivePackTime(), *ticks.now);
    ticks.advance(60001);
    // The condition is never true, so this pumps until its time limit and gives the silence check
    // its chance to run.
    c.pumpUntil([] { return false; }, 0.05);
    EXPECT_FALSE(c.socket.isConnect());
    EXPECT_EQ(countLog("60秒内没有收到任何协议，断开连接"), 1u);
    EXPECT_EQ(c.statuses, (std::vector<int>{1, 4}));
}

TEST_F(ReceiveTest, SuccessIsReportedBeforeAnyPacket) {
    PeerProcess flooding({"--flood", "3", "--size", "4"});
    Client c(ticks);
    c.socket.connect("127.0.0.1", flooding.port());
    c.socket.startReceive();  // the loop reads as soon as the connect completes
    // The packets are queued before the first handlerRecivePack, so success and packets are both
    // pending and the one call has to put them in order.
    ASSERT_TRUE(c.waitQueued(3));
    c.socket.handlerRecivePack();
    EXPECT_EQ(c.order, (std::vector<std::string>{"status:1", "packet", "packet", "packet"}));

    // Without an early startReceive the success report starts the loop itself.
    Client d(ticks);
    d.socket.connect("127.0.0.1", flooding.port());
    ASSERT_TRUE(d.pumpUntil([&] { return d.packets.size() == 3; }));
    EXPECT_EQ(d.order.front(), "status:1");
}

TEST_F(ReceiveTest, IPv6NeedsTheLookup) {
    if (server.port6() == 0) GTEST_SKIP() << "no IPv6 loopback here";
    Client v4(ticks);
    v4.socket.connect("::1", server.port6());  // an IPv4 socket cannot reach it
    v4.pumpUntil([] { return false; }, 0.3);
    EXPECT_FALSE(v4.socket.isConnect());
    EXPECT_TRUE(v4.statuses.empty());
    // A failed attempt is silent: no status and no log entry.
    EXPECT_TRUE(log.entries().empty());

    Client v6(ticks);
    v6.socket.isUseDns = true;
    ASSERT_TRUE(v6.open(server.port6(), "::1"));
    v6.sendCommand("echo", bytes("six"));
    ASSERT_TRUE(v6.pumpUntil([&] { return !v6.packets.empty(); }));
    EXPECT_EQ(v6.packets[0], bytes("six"));
}

TEST_F(ReceiveTest, ANegativeLengthShutsTheConnectionDown) {
    Client c(ticks);
    ASSERT_TRUE(c.open(server.port()));
    // The frame 07 is good; FF FF then reads as the signed length -1, and the well-formed frame
    // behind it must not be delivered.
    c.sendCommand("raw", {0x01, 0x00, 0x07, 0xFF, 0xFF, 0x01, 0x00, 0x08});
    ASSERT_TRUE(c.pumpUntil([&] { return !c.socket.isConnect(); }));
    // The link may break after the last pump has looked at the queue, so one more call fetches
    // what was queued before the break.
    c.socket.handlerRecivePack();
    EXPECT_EQ(c.packets, (std::vector<Bytes>{{0x07}}));
    EXPECT_EQ(countLog(kReceiveError +
                       "received a frame length of -1; the stream cannot be resynchronised, the "
                       "connection is shut down"),
              1u);
    EXPECT_EQ(c.statuses, (std::vector<int>{1}));  // a broken link reports nothing by itself

    // Connecting again without close gets a loop of its own.
    ASSERT_TRUE(c.open(server.port()));
    c.sendCommand("echo", bytes("fresh"));
    // The packet 07 from the first connection is still in the list, so the fresh one is the
    // second.
    ASSERT_TRUE(c.pumpUntil([&] { return c.packets.size() == 2; }));
    EXPECT_EQ(c.packets[1], bytes("fresh"));
}

TEST_F(ReceiveTest, AResetIsReportedInTheSameWordsEverywhere) {
    if (underWine()) GTEST_SKIP() << "Wine reads a reset as the end of the stream";
    Client c(ticks);
    ASSERT_TRUE(c.open(server.port()));
    c.sendCommand("reset");
    // The error comes from the receive thread, so waiting without pumping is enough.
    ASSERT_TRUE(waitFor([&] { return !log.entries().empty(); }));
    EXPECT_EQ(log.entries()[0].text, kReceiveError + "Connection reset by peer");
    EXPECT_FALSE(c.socket.isConnect());
    c.pumpUntil([] { return false; }, 0.05);
    EXPECT_EQ(c.statuses, (std::vector<int>{1}));  // a broken link reports nothing by itself
    EXPECT_EQ(log.entries().size(), 1u);
}

TEST_F(ReceiveTest, TheServerClosingMidBodyDeliversNothing) {
    Client c(ticks);
    ASSERT_TRUE(c.open(server.port()));
    c.sendCommand("closemid");
    // The peer sends 4 of the 10 body bytes it announced and then closes.
    ASSERT_TRUE(waitFor([&] { return c.socket.readNum() == 4; }));
    EXPECT_EQ(c.socket.msgLen(), 10);
    c.pumpUntil([] { return false; }, 0.1);
    EXPECT_TRUE(c.packets.empty());
    // The peer's end of stream leaves the socket connected: the silence check ends it.
    EXPECT_TRUE(c.socket.isConnect());
    ticks.advance(60001);
    c.socket.handlerRecivePack();
    EXPECT_FALSE(c.socket.isConnect());
    EXPECT_EQ(c.statuses, (std::vector<int>{1, 4}));
    EXPECT_EQ(countLog("60秒内没有收到任何协议，断开连接"), 1u);
}

TEST_F(ReceiveTest, CloseBreaksOffABlockedReceiveOnce) {
    // Held by pointer so that the client can be destroyed before the log is counted for the last
    // time.
    auto c = std::make_unique<Client>(ticks);
    ASSERT_TRUE(c->open(server.port()));
    c->sendCommand("raw", {0x05, 0x00, 0xAA});
    // Once the single byte is in, the receive is waiting for the other four, which is the state
    // close has to break off.
    ASSERT_TRUE(waitFor([&] { return c->socket.readNum() == 1; }));
    c->socket.close();
    ASSERT_TRUE(waitFor([&] { return countLogPrefix(kReceiveError) == 1; }));
    c.reset();  // every thread of it has ended
    EXPECT_EQ(countLogPrefix(kReceiveError), 1u);
    EXPECT_TRUE(log.contains("closed while a packet body of 5 bytes was being received"));
}

TEST_F(ReceiveTest, BroadcastsReachEveryConnection) {
    Client a(ticks), b(ticks);
    ASSERT_TRUE(a.open(server.port()));
    ASSERT_TRUE(b.open(server.port()));
    // The server counts a client only once it has served it: an answer shows that it has.
    b.sendCommand("echo", bytes("here"));
    ASSERT_TRUE(b.pumpUntil([&] { return b.packets.size() == 1; }));
    a.sendCommand("broadcast", bytes("all"));
    // Both clients are pumped in the same condition, since pumpUntil serves just the one it is
    // called on.
    ASSERT_TRUE(waitFor([&] {
        a.socket.handlerRecivePack();
        b.socket.handlerRecivePack();
        // The second client already holds its echo, so the broadcast is its second packet.
        return a.packets.size() == 1 && b.packets.size() == 2;
    }));
    EXPECT_EQ(a.packets[0], bytes("all"));
    EXPECT_EQ(b.packets[1], bytes("all"));
}

TEST_F(ReceiveTest, StoppingAndRestartingTheLoopLosesNothing) {
    Client c(ticks);
    ASSERT_TRUE(c.open(server.port()));
    c.socket.maxBachNum = 1000;
    c.sendCommand("flood", bytes("20000 6"));
    int turns = 0;
    ASSERT_TRUE(c.pumpUntil([&] {
        // A new loop may start before the old one has seen its stop: they must not both read.
        c.socket.stopReceive();
        c.socket.startReceive();
        ++turns;
        return c.packets.size() >= 20000;
    }));
    ASSERT_EQ(c.packets.size(), 20000u);
    for (std::uint32_t i = 0; i < 20000; ++i) {
        // Three bytes, low byte first; the shifts bind tighter than the |. The last packet, 19999,
        // arrives as 31, 78, 0, and 31 + 78 * 256 is 19999.
        std::uint32_t seq = c.packets[i][0] | c.packets[i][1] << 8 | c.packets[i][2] << 16;
        ASSERT_EQ(seq, i);
    }
    // With a single turn the loop would hardly have been restarted during the flood, and the test
    // would show nothing.
    EXPECT_GT(turns, 1);
    EXPECT_TRUE(log.entries().empty());
}

}  // namespace
}  // namespace net_test
