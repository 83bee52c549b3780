// A connection driven from scripts: fields, the read-only isConnect, and a real exchange with
// the test server where both listeners are script functions.
#ifndef _WIN32
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include "src/net/socket_native.h"
#include "tests/net/lua/net_lua_fixture.h"
#include "tests/net/net_fixture.h"
#include "tests/net/peer_process.h"

namespace net_lua_test {
namespace {

using net_test::waitFor;

// Every run and eval is a chunk of its own, so what a later step needs (s, statuses, packets) is
// kept in Lua globals. A local would be gone when its chunk ends.
class SocketLuaTest : public NetLuaTest {
  protected:
    // Pumps from the script until `cond` (a Lua expression) holds.
    bool pumpUntil(const std::string& cond) {
        // The condition is pasted after a return inside a function called at once, because eval
        // takes an expression and the pump call is a statement. Pumping and checking in one chunk
        // lets the condition see what that pump delivered. After waitFor's default of 10 seconds
        // the result is false, so callers assert on it.
        return waitFor([&] {
            return eval("(function() s:handlerRecivePack() return " + cond + " end)()").asBool();
        });
    }
    // A socket with script listeners that record what they hear.
    void recorded() {
        // Statuses and packets are appended in order of arrival, which lets tests compare the
        // whole history as text, such as "1,4". Calling this again replaces the socket and both
        // tables.
        run(R"(
            s = SocketNative.New()
            statuses, packets = {}, {}
            s:setStatusListener(function(st) statuses[#statuses + 1] = st end)
            s:setRecivePackListener(function(b) packets[#packets + 1] = b end)
        )");
    }
};

// Checks the defaults first, then what assignment stores, then the exact messages for misuse.
TEST_F(SocketLuaTest, FieldsReadAndWrite) {
    run("s = SocketNative.New()");
    EXPECT_EQ(eval("s.maxBachNum").asInt(), 30);
    EXPECT_EQ(eval("s.closeTimeOut").asInt(), 60000);
    EXPECT_EQ(eval("s.port").asInt(), 0);
    EXPECT_EQ(eval("s.receivePackTime").asInt(), 0);
    EXPECT_EQ(eval("s.maxReceiveBytes").asInt(), 1048576);
    EXPECT_EQ(eval("s.maxSendBytes").asInt(), 8388608);
    EXPECT_FALSE(eval("s.isUseDns").asBool());
    EXPECT_FALSE(eval("s.isConnect").asBool());
    EXPECT_EQ(str("s.ip"), "");
    // The values include edge cases: a fraction, a negative tick and a send limit of zero.
    run("s.maxBachNum = 5 s.closeTimeOut = 1500.9 s.port = 7 s.receivePackTime = -12 "
        "s.isUseDns = true s.ip = 'localhost' s.maxReceiveBytes = 4096 s.maxSendBytes = 0");
    EXPECT_EQ(eval("s.maxReceiveBytes").asInt(), 4096);
    EXPECT_EQ(eval("s.maxSendBytes").asInt(), 0);
    EXPECT_EQ(eval("s.maxBachNum").asInt(), 5);
    // The integer field drops the fraction, so 1500.9 reads back as 1500.
    EXPECT_EQ(eval("s.closeTimeOut").asInt(), 1500);
    EXPECT_EQ(eval("s.port").asInt(), 7);
    EXPECT_EQ(eval("s.receivePackTime").asInt(), -12);
    EXPECT_TRUE(eval("s.isUseDns").asBool());
    EXPECT_EQ(str("s.ip"), "localhost");

    struct Case {
        const char* code;
        const char* text;
    };
    // The metatable functions are called directly with nil because indexing a nil variable in a
    // script would raise Lua's own error and never reach the binding. As the object is argument
    // #1, a wrong value is reported as #2.
    const Case cases[] = {
        {"s.isConnect = false",
         "cannot assign Korvane.socket.SocketNative.isConnect: the property is read-only"},
        {"SocketNative.New(1)",
         "invalid arguments to ctor method: Korvane.socket.SocketNative.New"},
        {"s:connect('127.0.0.1')",
         "invalid arguments to method: Korvane.socket.SocketNative.connect"},
        {"getmetatable(s).__index(nil, 'receivePackTime')",
         "attempt to index receivePackTime on a nil value"},
        {"getmetatable(s).__newindex(nil, 'receivePackTime', 1)",
         "attempt to index receivePackTime on a nil value"},
        {"SocketNative.close(nil)", "attempt to index close on a nil value"},
        {"s.isUseDns = 1",
         "bad argument #2 to 'Korvane.socket.SocketNative.isUseDns' (boolean expected, got "
         "number)"},
        {"s:setStatusListener(5)",
         "bad argument #2 to 'Korvane.socket.SocketNative.setStatusListener' (function expected, "
         "got number)"},
    };
    for (const auto& c : cases) EXPECT_EQ(error(c.code), c.text) << c.code;
    EXPECT_FALSE(eval("s.isConnect").asBool());
}

TEST_F(SocketLuaTest, CloseReportsClosedToAScriptListener) {
    recorded();
    // Closing reports status 4 on each call, even on a socket that was never connected, hence
    // "4,4" below.
    run("s:close() s:close()");
    EXPECT_EQ(str("table.concat(statuses, ',')"), "4,4");
    run("s:clearListeners() s:close()");
    // The count stays at 2 because the close after clearListeners had no listener to tell.
    EXPECT_EQ(eval("#statuses").asInt(), 2);
    // nil stands for no listener.
    run("s:setStatusListener(nil) s:close()");
    EXPECT_EQ(eval("#statuses").asInt(), 2);
}

TEST_F(SocketLuaTest, EchoThroughTheTestServer) {
    net_test::PeerProcess peer;
    recorded();
    run("s:connect('127.0.0.1', " + std::to_string(peer.port()) + ")");
    ASSERT_TRUE(pumpUntil("#statuses > 0"));
    EXPECT_EQ(str("table.concat(statuses, ',')"), "1");
    EXPECT_TRUE(eval("s.isConnect").asBool());
    // connect stores the host it was given in the ip field.
    EXPECT_EQ(str("s.ip"), "127.0.0.1");

    // A body built with the codec, sent as a byte-array object, and one sent as a Lua string.
    run(R"(
        local a = ByteArray.New()
        for _, c in ipairs({("echo "):byte(1, -1)}) do a:writeByte(c) end
        a:writeShort(1001)
        a:writeString("héllo")
        a:writeNumber(-9876543210)
        s:send(a:getSendBytes())
        s:send("echo \0\1\2")
    )");
    // The codec body starts with "echo " written byte by byte, since writeString would put a
    // two-byte length before it. The server answers with what follows that word, so the first
    // packet begins directly with the short.
    ASSERT_TRUE(pumpUntil("#packets >= 2"));
    // Reads must follow the order of the writes: short, string, number. The table r is global so
    // that the checks below can reach it.
    run(R"(
        local b = ByteArray.New()
        b:loadBytes(packets[1])
        r = {type(packets[1]), b:readShort(), b:readString(), b:readNumber(), #packets[2]}
    )");
    EXPECT_EQ(str("r[1]"), lua_test::kBytesType);
    EXPECT_EQ(eval("r[2]").asInt(), 1001);
    EXPECT_EQ(str("r[3]"), "héllo");
    // The value needs more than 32 bits but is exact in a double, so comparing for equality is
    // sound.
    EXPECT_EQ(eval("r[4]").asNumber(), -9876543210.0);
    // The Lua string held a zero byte right after the command word, and a length of 3 shows that
    // it did not end the text.
    EXPECT_EQ(eval("r[5]").asInt(), 3);
    EXPECT_EQ(str("hex(packets[2])"), "00 01 02");

    run("s:close()");
    // No pump is needed here: close calls the status listener before it returns.
    EXPECT_EQ(str("table.concat(statuses, ',')"), "1,4");
    EXPECT_FALSE(eval("s.isConnect").asBool());
}

TEST_F(SocketLuaTest, ScriptErrorsInListenersAreLoggedAndTheBatchGoesOn) {
    net_test::PeerProcess peer;
    run(R"(
        s = SocketNative.New()
        got = {}
        s:setStatusListener(function(st) if st == 4 then error("status boom", 0) end end)
        s:setRecivePackListener(function(b)
          got[#got + 1] = tostring(b)
          if #got == 1 then error("packet boom") end
        end)
    )");
    run("s:connect('127.0.0.1', " + std::to_string(peer.port()) + ")");
    // This script records no statuses, so the connection is recognised by isConnect after a pump.
    ASSERT_TRUE(waitFor([&] {
        return eval("(function() s:handlerRecivePack() return s.isConnect end)()").asBool();
    }));
    // The listener stores each packet before it raises on the first, so all three must appear in
    // order if the error does not stop delivery.
    run("s:send('echo one') s:send('echo two') s:send('echo three')");
    ASSERT_TRUE(pumpUntil("#got >= 3"));
    EXPECT_EQ(str("table.concat(got, ',')"), "one,two,three");
    // Finds the first entry starting with the prefix. If there is none it gives an empty entry, so
    // the checks that follow fail with a readable difference.
    auto logged = [&](const std::string& prefix) {
        for (auto& e : log.entries())
            if (e.text.rfind(prefix, 0) == 0) return e;
        return testing_support::LogCapture::Entry{};
    };
    // The fixed text and the script's own message, exactly; the traceback rides apart.
    auto packet = logged("协议包回调出错");
    // The 7 is the line within the script chunk, counting the empty line right after the opening
    // R"(. Adding a line above the error call changes the expected text.
    EXPECT_EQ(packet.text, "协议包回调出错[string \"LuaState\"]:7: packet boom");
    EXPECT_EQ(packet.kind, engine::LogKind::Plain);
    EXPECT_NE(packet.stack.find("stack traceback:"), std::string::npos);
    run("s:close()");
    auto status = logged("连接状态回调ERROR:");
    // The script raises this one with level 0, so Lua puts no location before the message.
    EXPECT_EQ(status.text, "连接状态回调ERROR:status boom");
    // The traceback names close because the listener runs inside that call.
    EXPECT_NE(status.stack.find("in function 'close'"), std::string::npos);
}

TEST_F(SocketLuaTest, AServerThatStopsReadingIsReportedClosed) {
    net_test::PeerProcess peer;
    recorded();
    run("s:connect('127.0.0.1', " + std::to_string(peer.port()) + ")");
    ASSERT_TRUE(pumpUntil("#statuses > 0"));
    // The loop never pumps, so the change in statuses that ends it has to come from within send.
    // With the limit at 100000, three bodies are 98301 bytes and four are 131068, but the system's
    // socket buffers take up many more before data starts to wait.
    run(R"(
        s:send("silent")
        s.maxSendBytes = 100000
        local body = string.rep("x", 32767)
        sent = 0
        while #statuses == 1 and sent < 4000 do s:send(body) sent = sent + 1 end
    )");
    EXPECT_EQ(str("table.concat(statuses, ',')"), "1,4");
    EXPECT_FALSE(eval("s.isConnect").asBool());
    // Staying under 4000 shows that the loop ended because of the reported close and not because
    // it ran out of tries.
    EXPECT_LT(eval("sent").asInt(), 4000);
    EXPECT_TRUE(log.contains("the server is not reading, the connection is closed"));
}

// The script must wrap by hand because Lua numbers do not: -2147483000 - 70000 is -2147553000,
// below -2^31, and adding 2^32 gives 2147414296.
TEST_F(SocketLuaTest, ScriptsMoveTheLastSignOfLife) {
    net_test::PeerProcess peer;
    recorded();
    run("s:connect('127.0.0.1', " + std::to_string(peer.port()) + ")");
    ASSERT_TRUE(pumpUntil("#statuses > 0"));
    // Seventy seconds ago, wrapping like the 32-bit tick count.
    run(R"(
        local t = s.receivePackTime - 70000
        if t < -2^31 then t = t + 2^32 end
        s.receivePackTime = t
        s:handlerRecivePack()
    )");
    // Seventy seconds exceed the default closeTimeOut of 60000, so the single pump in the script
    // is enough to close the connection.
    EXPECT_EQ(str("table.concat(statuses, ',')"), "1,4");
    EXPECT_FALSE(eval("s.isConnect").asBool());
    EXPECT_TRUE(log.contains("60秒内没有收到任何协议，断开连接"));
}

#ifndef _WIN32
// Sockets a script connects and drops without close() hold their descriptors until the
// collector finalizes them; under `ulimit -n 1024` a loop of them once ran out of descriptors.
// Connecting now has the garbage collected first once many are held, so the count stays bounded.
TEST_F(SocketLuaTest, DroppedSocketsDoNotPileUpTheirDescriptors) {
    // A bare listener is enough, as nothing is exchanged. It never accepts, so the connections
    // wait in its backlog, which is why listen asks for 1024 places for 400 sockets.
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), len), 0);
    ASSERT_EQ(::listen(listener, 1024), 0);
    // Port 0 in the bind let the system pick a free port, and this call reads it back, in network
    // byte order.
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len), 0);
    const int port = ntohs(addr.sin_port);
    // heldCount is static, so the test works with the difference from a baseline. Collecting first
    // keeps older garbage from lowering the count later on.
    run("collectgarbage()");
    const int before = Korvane::socket::SocketNative::heldCount();
    int most = 0;
    for (int i = 0; i < 400; ++i) {
        // The socket is local to its chunk, so it becomes garbage as soon as the chunk ends,
        // without a close.
        run("local s = SocketNative.New() s:connect('127.0.0.1', " + std::to_string(port) + ")");
        // The peak is kept because the count may have dropped again by the end of the loop.
        most = std::max(most, Korvane::socket::SocketNative::heldCount() - before);
    }
    ::close(listener);
    // The extra one leaves room for the socket that is just being connected.
    EXPECT_LE(most, Korvane::socket::SocketNative::kHeldBeforeCollecting + 1);
    run("collectgarbage()");
    // A full collection also runs the finalizers, so every descriptor from the loop must have been
    // given back.
    EXPECT_EQ(Korvane::socket::SocketNative::heldCount(), before);
}
#endif

}  // namespace
}  // namespace net_lua_test
