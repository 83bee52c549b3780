// Byte arrays as scripts make them under LuaJIT: FFI values holding the C++ object, whose content
// moves out of the object once it outgrows it. Content must survive every road that moves it,
// every object that took memory must give it back (the ASan build reports leaks at exit), and
// the calls that the script side hands to the bound methods must see these values as objects.
#include <string>
#include <vector>

#include "engine/lua/state_data.h"
#include "src/net/byte_array.h"
#include "tests/net/lua/net_lua_fixture.h"

namespace net_lua_test {
namespace {

class ByteArrayFfiTest : public NetLuaTest {};

// check(name, f, expected): f() is run `rounds` times, each on a new array (enough rounds for
// the JIT to compile the loop), and must leave exactly `expected` in it every time. Failures
// are collected in `bad` as "name: round n: <what>".
constexpr const char* kCheck = R"(
    bad = {}
    rounds = 300
    function check(name, f, expected)
      for i = 1, rounds do
        local a = ByteArray.New()
        local ok, err = pcall(f, a, i)
        local got = ok and tostring(a:getSendBytes()) or nil
        if not ok then
          bad[#bad + 1] = name .. ": round " .. i .. ": " .. tostring(err)
          return
        elseif got ~= expected then
          bad[#bad + 1] = name .. ": round " .. i .. ": " .. #got .. " bytes, " .. hex(got:sub(1, 40))
          return
        end
      end
    end
    function seq(n, from)
      local t = {}
      for i = 1, n do t[i] = string.char((from + i - 1) % 256) end
      return table.concat(t)
    end
    function fill(a, n, from)
      for i = 1, n do a:writeByte((from + i - 1) % 256) end
    end
)";

TEST_F(ByteArrayFfiTest, ScriptsGetFfiValuesThatLookLikeTheClass) {
    if (!engine::lua::kLuaJit) GTEST_SKIP() << "byte arrays are FFI values only under LuaJIT";
    run("a = ByteArray.New() b = ByteArray.New()");
    EXPECT_EQ(str("type(a)"), "cdata");
    EXPECT_EQ(str("tostring(a)"), "Korvane.socket.ByteArray");
    // Scripts test their objects against nil and each other.
    EXPECT_TRUE(eval("a ~= nil and a == a and a ~= b").asBool());
    // 200 bytes no longer fit inside the object; its printed name must not depend on where the
    // content lives.
    run("for i = 1, 200 do a:writeByte(i) end");
    EXPECT_EQ(str("tostring(a)"), "Korvane.socket.ByteArray");
}

// Each check compares the whole content, so a byte lost, moved or left over from earlier storage
// shows. A road stops at its first bad round, and the others still run.
TEST_F(ByteArrayFfiTest, ContentGrownPastTheObjectThroughEveryRoadReadsBack) {
    // Must run first: it defines check, seq and fill and empties bad.
    run(kCheck);
    // Taken from the C++ constant, so the straddling cases keep hitting the boundary if kInline
    // changes: writeInt at INL - 2 puts two bytes inside the object and two beyond it, writeNumber
    // at INL - 3 three inside and five beyond.
    run("INL = " + std::to_string(Korvane::socket::ByteArray::kInline));
    // Some expected values worked out: skipping 7 bytes of seq(500, 3) leaves 493 that start at
    // 10. The malformed byte 255 becomes the three bytes 239 191 189, so its 31-byte string is
    // stored with length 33. After init the old 0xA0 pattern must not show through a gap: a write
    // at 60 has sixty zeros before it. Overwriting four bytes at 100 leaves the 196 old bytes from
    // 104 to 299, and the write at 300 appends.
    run(R"(
        check("byte by byte", function(a) fill(a, 300, 0) end, seq(300, 0))
        check("an int across the inline end", function(a) fill(a, INL - 2, 0) a:writeInt(0x04030201) end,
              seq(INL - 2, 0) .. "\1\2\3\4")
        check("a number across it", function(a) fill(a, INL - 3, 0) a:writeNumber(-1) end,
              seq(INL - 3, 0) .. ("\255"):rep(8))
        check("a long string", function(a) a:writeByte(1) a:writeString(("s"):rep(200)) end,
              "\1\200\0" .. ("s"):rep(200))
        check("a long load", function(a) a:loadBytes(seq(500, 3)) end, seq(500, 3))
        check("a long load from an offset", function(a) a:loadBytes(seq(500, 3), 7) end, seq(493, 10))
        check("a long load after inline content", function(a) fill(a, 50, 9) a:loadBytes(seq(100, 1)) end,
              seq(50, 9) .. seq(100, 1))
        check("a long load of a byte-array object",
              function(a) a:loadBytes(engine.Bytes.New(seq(400, 5))) end, seq(400, 5))
        -- Malformed text is mended by the bound method: the content moves out on that road.
        check("malformed text past the inline end",
              function(a) fill(a, 90, 0) a:writeString("\255" .. ("x"):rep(30)) end,
              seq(90, 0) .. "\33\0\239\191\189" .. ("x"):rep(30))
        check("a write far past the end", function(a) a:writeByte(5) a:setPosition(1000) a:writeByte(7) end,
              "\5" .. ("\0"):rep(999) .. "\7")
        check("a gap inside the storage after init",
              function(a) fill(a, 80, 0xA0) a:init() a:setPosition(60) a:writeByte(7) end,
              ("\0"):rep(60) .. "\7")
        check("a gap inside heap storage after init",
              function(a) fill(a, 900, 0xA0) a:init() a:setPosition(600) a:writeByte(7) end,
              ("\0"):rep(600) .. "\7")
        check("overwriting inside heap content",
              function(a) fill(a, 300, 0) a:setPosition(100) a:writeInt(-1) a:setPosition(300) a:writeByte(1) end,
              seq(100, 0) .. ("\255"):rep(4) .. seq(196, 104) .. "\1")
    )");
    EXPECT_EQ(str("table.concat(bad, '\\n')"), "");

    // Reading a long body field by field, the fields straddling the end of the inline storage.
    run(R"(
        local w = ByteArray.New()
        for i = 1, 40 do w:writeInt(i * 1000) w:writeString(("t"):rep(i)) w:writeShort(-i) end
        body = tostring(w:getSendBytes())
        readBad = 0
        for round = 1, rounds do
          local r = ByteArray.New()
          r:loadBytes(body)
          for i = 1, 40 do
            if r:readInt() ~= i * 1000 or r:readString() ~= ("t"):rep(i) or r:readShort() ~= -i then
              readBad = readBad + 1
              break
            end
          end
          if r:getPosition() ~= #body then readBad = readBad + 1 end
        end
    )");
    // Record i takes 4 + (2 + i) + 2 bytes, so forty records make 320 + 820 = 1140, long enough to
    // leave the inline storage.
    EXPECT_GT(eval("#body").asInt(), 1000);
    // A round adds at most two: one for the first wrong field, after which it stops reading, and
    // one when the cursor does not end up at #body.
    EXPECT_EQ(eval("readBad").asInt(), 0);
}

// init empties an array and leaves it usable; reSet empties it too, but writes then fail until
// init is called. Both must hold for content that had moved to the heap, and the array must be
// able to grow out again.
TEST_F(ByteArrayFfiTest, InitAndResetAfterTheContentMovedOutKeepWorking) {
    run(kCheck);
    // With size 200 the array is loaded with 170s, emptied, filled with 150 bytes and written at
    // 205, so bytes 150 to 204 must be 55 zeros; a 170 there would be old content. After reSet and
    // init, seq(300, 2) starts 2, 3, 4, 5, which readInt returns as 0x05040302, and that read must
    // not change what getSendBytes gives.
    run(R"(
        -- init keeps storage of up to 4096 bytes and drops larger, on different roads.
        for _, size in ipairs({200, 4096, 4097, 20000}) do
          check("init after " .. size, function(a)
            a:loadBytes(("\170"):rep(size))
            a:init()
            if a:getLength() ~= 0 then error("length " .. a:getLength()) end
            fill(a, 150, 1)
            a:setPosition(size + 5)
            a:writeByte(9)
          end, seq(150, 1) .. ("\0"):rep(size + 5 - 150) .. "\9")
          check("reSet after " .. size, function(a)
            a:loadBytes(("\170"):rep(size))
            a:reSet()
            if a:getLength() ~= 0 then error("length " .. a:getLength()) end
            if pcall(a.writeByte, a, 1) then error("a write after reSet") end
            a:init()
            a:loadBytes(seq(300, 2))
            if a:readInt() ~= 0x05040302 then error("read after reSet and init") end
          end, seq(300, 2))
        end
        -- The same object through many cycles of moving out and back.
        check("cycles", function(a)
          for c = 1, 5 do
            a:loadBytes(("\1"):rep(5000))
            a:init()
            fill(a, 200, c)
            a:reSet()
            a:init()
          end
          fill(a, 120, 0)
        end, seq(120, 0))
    )");
    EXPECT_EQ(str("table.concat(bad, '\\n')"), "");
}

// Under ASan the memory an array took and did not give back is reported when the program ends.
TEST_F(ByteArrayFfiTest, ArraysMadeAndDroppedGiveTheirMemoryBack) {
    run(kCheck);
    // The 4000 arrays go round the eight roads, 500 on each. A road that stayed inside the object
    // would take no memory and prove nothing, so the length is checked; the shortest road here
    // ends at 100 bytes. An object whose finaliser runs in one collection is freed in a later one,
    // which the second collectgarbage provides.
    run(R"(
        local roads = {
          function(a) fill(a, 200, 0) end,
          function(a) a:loadBytes(("x"):rep(1000)) end,
          function(a) a:writeByte(1) a:writeString(("s"):rep(150)) end,
          function(a) fill(a, 90, 0) a:writeString("\255" .. ("x"):rep(20)) end,
          function(a) a:setPosition(3000) a:writeByte(1) end,
          function(a) a:loadBytes(("x"):rep(5000)) a:init() fill(a, 100, 0) end,
          function(a) a:loadBytes(("x"):rep(500)) a:reSet() a:init() a:loadBytes(("y"):rep(300)) end,
          function(a) Korvane.socket.ByteArray.loadBytes(a, ("z"):rep(700)) end,
        }
        for i = 1, 4000 do
          local a = ByteArray.New()
          roads[i % #roads + 1](a)
          if a:getLength() < 97 then error("stayed inline on road " .. (i % #roads + 1)) end
        end
        collectgarbage()
        collectgarbage()
    )");
}

// Content moving out of the object takes a finalizer, and setting it must not make the JIT give
// up on the caller's loop: every packet body past the inline size would run interpreted. The
// collector is stopped, so that no finalizer runs while a trace is recorded.
TEST_F(ByteArrayFfiTest, ContentMovingOutStaysInCompiledCode) {
    if (!engine::lua::kLuaJit) GTEST_SKIP() << "no JIT in this interpreter";
    run(R"(
        -- 7: the trace met something the JIT does not compile (LuaJIT's NYIBC). Other aborts,
        -- such as a trace started inside a call that then leaves the loop, are retried and do
        -- no harm.
        local codes = {}
        local function seen(what, _, _, _, code)
          if what == "abort" and code == 7 then codes[#codes + 1] = code end
        end
        local body = ("x"):rep(300)
        collectgarbage("stop")
        jit.attach(seen, "trace")
        for _ = 1, 500 do
          local a = ByteArray.New()
          a:loadBytes(body)
          a:writeInt(1)
        end
        jit.attach(seen)
        collectgarbage("restart")
        aborts = table.concat(codes, " ")
    )");
    EXPECT_EQ(str("aborts"), "");
}

// The same script against a bound object (fast calls off) and against an FFI value: calls
// through the class table, wrong receivers and members give the same results and errors.
constexpr const char* kRoadHarness = R"(
    function run(f)
      local a = ByteArray.New()
      local r = { pcall(f, a) }
      if not r[1] then return "error: " .. tostring(r[2]):gsub("^[^:]*:%d+: ", "") end
      local out = {}
      for i = 2, #r do out[#out + 1] = tostring(r[i]) end
      return table.concat(out, " ")
    end
)";

struct RoadCase {
    const char* script;  // the body of function(a)
    // The script's results through tostring, joined by spaces, or "error: " and the message with
    // its leading chunk name and line number cut off.
    const char* expected;
};

// Numbers worked out: an int, a two-byte length and one letter make 7 bytes; four bytes of 1 read
// as 0x01010101 = 16843009. getPosition gives 5 for a cursor at 2^32 + 5, yet a write at 2^53 is
// refused with the full position in its message. Loading 'abc' from offset 3 copies nothing, but
// brings the length up to the cursor's 5 and the cursor back to 0. A counted string that claims
// three bytes with two left gives those two.
const RoadCase kRoadCases[] = {
    {"ByteArray.writeInt(a, 1) ByteArray.writeString(a, 'x') "
     "return ByteArray.getLength(a), hex(ByteArray.getSendBytes(a))",
     "7 01 00 00 00 01 00 78"},
    {"ByteArray.loadBytes(a, ('\\1'):rep(200)) ByteArray.setPosition(a, 196) "
     "return ByteArray.readInt(a), ByteArray.getPosition(a)",
     "16843009 200"},
    {"ByteArray.writeString(a, ('\\255'):rep(50)) ByteArray.reSet(a) ByteArray.init(a) "
     "return ByteArray.getLength(a)",
     "0"},
    {"ByteArray.writeInt({}, 1)",
     "error: bad argument #1 to 'Korvane.socket.ByteArray.writeInt' (Korvane.socket.ByteArray "
     "expected, got table)"},
    {"return ByteArray.readInt(engine.Bytes.New('abcd'))",
     "error: bad argument #1 to 'Korvane.socket.ByteArray.readInt' (Korvane.socket.ByteArray "
     "expected, got engine.Bytes)"},
    {"return ByteArray.getSendBytes(engine.Bytes.New('ab'))",
     "error: bad argument #1 to 'Korvane.socket.ByteArray.getSendBytes' (Korvane.socket.ByteArray "
     "expected, got engine.Bytes)"},
    {"ByteArray.loadBytes(engine.Bytes.New('ab'), 'cd')",
     "error: bad argument #1 to 'Korvane.socket.ByteArray.loadBytes' (Korvane.socket.ByteArray "
     "expected, got engine.Bytes)"},
    {"ByteArray.reSet(engine.Bytes.New('ab'))",
     "error: bad argument #1 to 'Korvane.socket.ByteArray.reSet' (Korvane.socket.ByteArray "
     "expected, got engine.Bytes)"},
    {"ByteArray.writeString(nil, 'x')", "error: attempt to index writeString on a nil value"},
    {"return ByteArray.getLength(nil)", "error: attempt to index getLength on a nil value"},
    {"return ByteArray.readByte()",
     "error: invalid arguments to method: Korvane.socket.ByteArray.readByte"},
    {"a.writeInt(1)",  // a dot for a colon
     "error: invalid arguments to method: Korvane.socket.ByteArray.writeInt"},
    {"ByteArray.init(5)",
     "error: bad argument #1 to 'Korvane.socket.ByteArray.init' (Korvane.socket.ByteArray "
     "expected, got number)"},
    {"a.nope = 1", "error: cannot assign Korvane.socket.ByteArray.nope: no such property"},
    {"a.readInt = 1", "error: cannot assign Korvane.socket.ByteArray.readInt: no such property"},
    {"return a.nope == nil", "true"},
    // An array given where another type belongs is named by its class.
    {"local b = ByteArray.New() b:writeByte(1) a:loadBytes(b)",
     "error: bad argument #2 to 'Korvane.socket.ByteArray.loadBytes' (bytes expected, got "
     "Korvane.socket.ByteArray)"},
    {"a:writeString(ByteArray.New())",
     "error: bad argument #2 to 'Korvane.socket.ByteArray.writeString' (string expected, got "
     "Korvane.socket.ByteArray)"},
    // Cursors beyond what the script side handles itself.
    {"a:setPosition(2^53) a:writeByte(1)",
     "error: ByteArray.write: writing at position 9007199254740992 would make the byte array "
     "9007199254740993 bytes long; it holds at most 1073741824"},
    {"a:setPosition(2^32 + 5) return a:getPosition()", "5"},
    {"a:loadBytes('\\1\\0\\0\\0') a:setPosition(10) return pcall(a.readInt, a)",
     "false ByteArray.read: unable to read 4 bytes beyond the end of the data"},
    {"a:setPosition(5) a:loadBytes('abc', 3) return a:getLength(), a:getPosition()", "5 0"},
    // Counted text that the script side leaves to the bound method: short, malformed, negative.
    {"a:loadBytes('\\3\\0ab') return a:readString(), a:getPosition()", "ab 4"},
    {"a:loadBytes('\\2\\0\\255a') return hex(a:readString()), a:getPosition()", "ef bf bd 61 4"},
    {"a:loadBytes('\\255\\255\\255\\255') return a:readIntString()",
     "error: ByteArray.readString: negative string length -1"},
    {"return ByteArray.New(1)",
     "error: invalid arguments to ctor method: Korvane.socket.ByteArray.New"},
    {"return tostring(a)", "Korvane.socket.ByteArray"},
    {"for i = 1, 200 do a:writeByte(i) end return tostring(a)", "Korvane.socket.ByteArray"},
};

// The bound road is held to the written expectation and the FFI road to the bound one, so a
// failure tells whether the behaviour itself changed or the two roads drifted apart.
TEST(ByteArrayFfiRoads, ReceiversAndMembersAnswerAsOnABoundObject) {
    const auto bound = runOnRoad(false, kRoadHarness, kRoadCases);
    const auto ffi = runOnRoad(true, kRoadHarness, kRoadCases);
    for (std::size_t i = 0; i < std::size(kRoadCases); ++i) {
        const RoadCase& c = kRoadCases[i];
        EXPECT_EQ(bound[i], c.expected) << "bound road: " << c.script;
        EXPECT_EQ(ffi[i], bound[i]) << "FFI road: " << c.script;
    }
}

// Two Lua states live side by side, and closing one must leave the other's arrays and class
// working. Class data shared between states and released with the first would break here.
TEST(ByteArrayFfiStates, EachStateHasItsOwnArrays) {
    auto make = [] {
        auto s = std::make_unique<engine::lua::State>();
        // Has to come before the script, which looks up Korvane.socket.ByteArray.
        Korvane::bindNetwork(s->L());
        // grow makes 100 arrays and keeps ten. Slot 1 ends up with the one from i = 100, since 100
        // % 10 + 1 = 1; loadBytes puts the cursor back at 0, so readString returns the tagged
        // string and not the x bytes after it.
        s->doString(R"(
            ByteArray = Korvane.socket.ByteArray
            kept = {}
            function grow(tag)
              for i = 1, 100 do
                local a = ByteArray.New()
                a:writeString(tag .. ("\255"):rep(40))  -- the bound road, onto the heap
                a:loadBytes(("x"):rep(i))
                kept[i % 10 + 1] = a
              end
              return kept[1]:readString()
            end
        )");
        return s;
    };
    auto first = make();
    auto second = make();
    EXPECT_EQ(first->doString("return grow('one')")[0].asString().substr(0, 3), "one");
    EXPECT_EQ(second->doString("return grow('two')")[0].asString().substr(0, 3), "two");
    // Destroys the first Lua state while its table still holds arrays.
    first.reset();
    // The second state's arrays and class outlive the first state.
    EXPECT_EQ(second->doString("return grow('two')")[0].asString().substr(0, 3), "two");
    auto r =
        second->doString("collectgarbage() return tostring(kept[1]), ByteArray.getLength(kept[1])");
    EXPECT_EQ(r[0].asString(), "Korvane.socket.ByteArray");
    // Two length bytes, three for the tag and 40 malformed bytes mended to three each make 125.
    EXPECT_EQ(r[1].asInt(), 125 + 100);  // the string, then the last load
    // The first result of pcall is false: a wrong receiver is still refused with an error after
    // the first state has gone.
    EXPECT_EQ(
        second->doString("return pcall(ByteArray.readInt, engine.Bytes.New('abcd'))")[0].asBool(),
        false);
}

}  // namespace
}  // namespace net_lua_test
