// One pump's batch as a script listener sees it: the bodies in order, an error that costs only
// its own packet, and a listener that closes, reconnects or pumps again in the middle of it.
#include "src/net/socket_native.h"
#include "tests/net/lua/net_lua_fixture.h"
#include "tests/net/net_fixture.h"
#include "tests/net/peer_process.h"

namespace net_lua_test {
namespace {

using Korvane::socket::SocketNative;
using net_test::waitFor;

class BatchLuaTest : public NetLuaTest {
  protected:
    net_test::PeerProcess peer;

    // A connected socket `s` whose listener records each body as text in `got` and then runs
    // `onPacket(b)` (a script function body), with five one-letter packets a..e queued together.
    void fiveQueued(const std::string& onPacket) {
        run(R"(
            s = SocketNative.New()
            statuses, got = {}, {}
            s:setStatusListener(function(st) statuses[#statuses + 1] = st end)
            s:setRecivePackListener(function(b)
              got[#got + 1] = tostring(b)
              )" +
            onPacket + R"(
            end)
            port = )" +
            std::to_string(peer.port()) + R"(
            s:connect('127.0.0.1', port)
        )");
        ASSERT_TRUE(waitFor([&] { return pumped("#statuses > 0"); }));
        run("s.maxBachNum = 0");
        run(R"(s:send("raw \1\0a\1\0b\1\0c\1\0d\1\0e"))");
        ASSERT_TRUE(waitFor([&] { return socket().queuedPackets() == 5; }));
        run("s.maxBachNum = 30");
    }
    bool pumped(const std::string& cond) {
        return eval("(function() s:handlerRecivePack() return " + cond + " end)()").asBool();
    }
    SocketNative& socket() { return *static_cast<SocketNative*>(eval("s").asObject().ptr); }
    std::vector<testing_support::LogCapture::Entry> packetErrors() {
        std::vector<testing_support::LogCapture::Entry> out;
        for (auto& e : log.entries())
            if (e.text.rfind("协议包回调出错", 0) == 0) out.push_back(e);
        return out;
    }
};

TEST_F(BatchLuaTest, AnErrorCostsOnlyItsPacket) {
    fiveQueued(R"(if got[#got] == "b" or got[#got] == "d" then error("bad " .. got[#got]) end)");
    run("s:handlerRecivePack()");
    EXPECT_EQ(str("table.concat(got, ',')"), "a,b,c,d,e");
    auto errors = packetErrors();
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].text, "协议包回调出错[string \"LuaState\"]:7: bad b");
    EXPECT_EQ(errors[1].text, "协议包回调出错[string \"LuaState\"]:7: bad d");
    for (auto& e : errors) {
        EXPECT_EQ(e.kind, engine::LogKind::Plain);
        // From the listener down through the pump to its caller, with nothing of the shell's
        // own in between.
        if constexpr (engine::lua::kLuaJit) {
            EXPECT_EQ(e.stack,
                      "stack traceback:\n"
                      "\t[C]: in function 'error'\n"
                      "\t[string \"LuaState\"]:7: in function <[string \"LuaState\"]:5>\n"
                      "\t[C]: in function 'handlerRecivePack'\n"
                      "\t[string \"LuaState\"]:1: in main chunk");
        } else {
            EXPECT_NE(e.stack.find("\t[string \"LuaState\"]:7: in function <[string "
                                   "\"LuaState\"]:5>\n"),
                      std::string::npos)
                << e.stack;
            EXPECT_NE(e.stack.find("in function 'handlerRecivePack'"), std::string::npos);
        }
    }
}

TEST_F(BatchLuaTest, ErrorObjectsThatAreNotTextsAreReportedAsBefore) {
    fiveQueued(R"(if got[#got] == "a" then error({}) elseif got[#got] == "b" then error() end)");
    run("s:handlerRecivePack()");
    EXPECT_EQ(str("table.concat(got, ',')"), "a,b,c,d,e");
    auto errors = packetErrors();
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].text.rfind("协议包回调出错table: ", 0), 0u) << errors[0].text;
    EXPECT_EQ(errors[1].text, "协议包回调出错nil");
}

TEST_F(BatchLuaTest, AListenerThatClosesLeavesTheRestOfTheBatchEmpty) {
    fiveQueued(R"(if #got == 1 then s:close() end)");
    run("s:handlerRecivePack()");
    EXPECT_EQ(str("table.concat(got, ',')"), "a");
    EXPECT_EQ(str("table.concat(statuses, ',')"), "1,4");
    auto errors = packetErrors();
    ASSERT_EQ(errors.size(), 4u);
    for (auto& e : errors) EXPECT_EQ(e.text, "协议包回调出错the packet queue is empty");
}

TEST_F(BatchLuaTest, AListenerThatReconnectsGetsTheNewConnectionsPackets) {
    fiveQueued(R"(if #got == 2 then s:close() s:connect('127.0.0.1', port) end)");
    run("s:handlerRecivePack()");
    EXPECT_EQ(str("table.concat(got, ',')"), "a,b");
    EXPECT_EQ(packetErrors().size(), 3u);
    ASSERT_TRUE(waitFor([&] { return pumped("#statuses >= 3"); }));
    EXPECT_EQ(str("table.concat(statuses, ',')"), "1,4,1");
    run(R"(s:send("echo f"))");
    ASSERT_TRUE(waitFor([&] { return pumped("#got >= 3"); }));
    EXPECT_EQ(str("table.concat(got, ',')"), "a,b,f");
}

// A pump called from the listener delivers the outer batch's next packets first; the outer one
// then goes on with what is left, and finds the queue empty for the steps it had counted.
TEST_F(BatchLuaTest, APumpInsideTheListenerKeepsTheOrder) {
    fiveQueued(R"(if #got == 1 then s:handlerRecivePack() end)");
    run("s.maxBachNum = 3 s:handlerRecivePack()");
    EXPECT_EQ(str("table.concat(got, ',')"), "a,b,c,d,e");
    auto errors = packetErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].text, "协议包回调出错the packet queue is empty");
    EXPECT_EQ(socket().queuedPackets(), 0u);
}

TEST_F(BatchLuaTest, AListenerReplacedMidBatchTakesTheRest) {
    fiveQueued(R"(if #got == 2 then
                    s:setRecivePackListener(function(b) got[#got + 1] = "new " .. tostring(b) end)
                  end)");
    run("s:handlerRecivePack()");
    EXPECT_EQ(str("table.concat(got, ',')"), "a,b,new c,new d,new e");
    run("s:clearListeners()");
}

TEST_F(BatchLuaTest, AListenerClearedMidBatchDropsTheRest) {
    fiveQueued(R"(if #got == 2 then s:clearListeners() end)");
    run("s:handlerRecivePack()");
    EXPECT_EQ(str("table.concat(got, ',')"), "a,b");
    EXPECT_EQ(socket().queuedPackets(), 0u);
    EXPECT_TRUE(packetErrors().empty());
}

// Each body is an array of its own, which the listener may keep and change.
TEST_F(BatchLuaTest, EachBodyIsANewArray) {
    fiveQueued(R"(kept = kept or {} kept[#kept + 1] = b b[1] = 122)");
    run("s:handlerRecivePack()");
    EXPECT_EQ(str("table.concat(got, ',')"), "a,b,c,d,e");
    EXPECT_EQ(str("tostring(kept[1]) .. tostring(kept[5])"), "zz");
    EXPECT_EQ(eval("#kept").asInt(), 5);
    EXPECT_NE(str("tostring(kept[1] ~= kept[2])"), "false");
}

}  // namespace
}  // namespace net_lua_test
