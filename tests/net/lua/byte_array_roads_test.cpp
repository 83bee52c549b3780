// The codec's cases from scripts on both roads: the FFI instances under LuaJIT and the bound
// functions alone (the only road under PUC Lua). Each case's result (values, wire bytes, cursor,
// or the error text) must be the expected one on both, and the same on both.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/net/lua/net_lua_fixture.h"

namespace {

// run(f): what f gives, as text: its results and then the content and cursor of `a`, or
// "error: <message>" when it raises (the location prefix cut).
constexpr const char* kHarness = R"(
    local function text(v)
      if type(v) == "string" then return string.format("%q", v) end
      if type(v) == "cdata" or type(v) == "userdata" then return "bytes[" .. hex(v) .. "]" end
      return tostring(v)
    end
    function run(f)
      local a = ByteArray.New()
      local r = { pcall(f, a) }
      if not r[1] then return "error: " .. tostring(r[2]):gsub("^[^:]*:%d+: ", "") end
      local out = {}
      for i = 2, #r do out[#out + 1] = text(r[i]) end
      local ok, wire = pcall(function() return hex(a:getSendBytes()) end)
      out[#out + 1] = "| " .. (ok and wire or "-") .. " @" .. tostring(a:getLength())
      return table.concat(out, " ")
    end
)";

// The test needs both fields, while runOnRoad is a template that touches only script. So a table
// of another struct type also works there, as long as it has a member of that name.
struct Case {
    // The text is pasted between "return run(function(a) " and " end)", so it has to be valid
    // inside a function body and a return can only stand last. A doubled backslash in the C++
    // literal leaves one for Lua: '\\255' reaches the script as the decimal escape '\255', one
    // byte.
    const char* script;  // the body of function(a)
    // On success this holds the returned values, then "| ", the content in hex, " @" and the
    // length, as in "4 4 | 01 00 00 00 @4". A dash replaces the hex when getSendBytes raises, as
    // after reSet. A raised error gives its message alone, with no content or length after it.
    const char* expected;
};

// Each case gets its own ByteArray but shares the Lua state with the cases before it, so a script
// should not leave globals behind. Some rows pin rules that are easy to break. Writing 7 at
// position 3 and then a short at position 1 gives 00 01 02 07: the gap is zero-filled, and going
// back overwrites without cutting the tail. A load after writeInt(1) appends, and reading still
// starts at the first byte. The object itself counts as argument #1, so a wrong value is reported
// as #2.
const Case kCases[] = {
    // writes: the wire encoding, the unsigned ranges, truncation
    {"a:writeByte(0xAB)", "| ab @1"},
    {"a:writeByte(-1) a:writeByte(255) a:writeByte(3.9)", "| ff ff 03 @3"},
    {"a:writeBoolean(true) a:writeBoolean(false)", "| 01 00 @2"},
    {"a:writeShort(0x1234) a:writeShort(-2) a:writeShort(65535)", "| 34 12 fe ff ff ff @6"},
    {"a:writeInt(0x01020304) a:writeInt(-1) a:writeInt(4294967295)",
     "| 04 03 02 01 ff ff ff ff ff ff ff ff @12"},
    {"a:writeNumber(2.9) a:writeNumber(-2.9)",
     "| 02 00 00 00 00 00 00 00 fe ff ff ff ff ff ff ff @16"},
    {"a:writeNumber(-9223372036854775808)", "| 00 00 00 00 00 00 00 80 @8"},
    {"a:writeString('') a:writeString('ab') a:writeString('中')",
     "| 00 00 02 00 61 62 03 00 e4 b8 ad @11"},
    {"a:writeString('\\255a')", "| 04 00 ef bf bd 61 @6"},
    {"a:writeByte(7) a:writeString(nil)", "| 07 @1"},
    {"a:setPosition(3) a:writeByte(7) a:setPosition(1) a:writeShort(0x0201)", "| 00 01 02 07 @4"},
    {"a:writeInt(1) return a:getPosition(), a:getLength()", "4 4 | 01 00 00 00 @4"},
    {"for i = 1, 100 do a:writeByte(i % 256) end a:init() a:setPosition(2) a:writeByte(9)",
     "| 00 00 09 @3"},
    // reads
    {"a:loadBytes('\\255') return a:readByte(), a:getPosition()", "-1 1 | ff @1"},
    {"a:loadBytes('\\255\\254\\255') return a:readUByte(), a:readUShort()",
     "255 65534 | ff fe ff @3"},
    {"a:loadBytes('\\2\\0') return a:readBoolean(), a:readBoolean()", "true false | 02 00 @2"},
    {"a:loadBytes('\\254\\255\\255\\255\\255\\255') return a:readShort(), a:readInt()",
     "-2 -1 | fe ff ff ff ff ff @6"},
    {"a:loadBytes('\\255\\255\\255\\255') return a:readUInt()", "4294967295 | ff ff ff ff @4"},
    {"a:loadBytes('\\255\\255\\255\\255\\255\\255\\255\\255') return a:readNumber()",
     "-1 | ff ff ff ff ff ff ff ff @8"},
    {"a:loadBytes('\\2\\0ab\\5\\0c') return a:readString(), a:readString(), a:getPosition()",
     "\"ab\" \"c\" 7 | 02 00 61 62 05 00 63 @7"},
    {"a:loadBytes('\\3\\0\\0\\0\\228\\184\\173') return a:readIntString()",
     "\"中\" | 03 00 00 00 e4 b8 ad @7"},
    {"a:loadBytes('\\3\\0\\237\\160\\128') return a:readString() == ('\\239\\191\\189'):rep(3)",
     "true | 03 00 ed a0 80 @5"},
    {"a:loadBytes('\\1\\2\\3\\4\\5', 2) return a:readUByte()", "3 | 03 04 05 @3"},
    {"a:writeInt(1) a:loadBytes('\\9\\9') return a:readInt()", "1 | 01 00 00 00 09 09 @6"},
    {"a:loadBytes(engine.Bytes.New('\\7\\8')) return a:readUShort()", "2055 | 07 08 @2"},
    {"a:writeShort(1) return a:getSendBytes()", "bytes[01 00] | 01 00 @2"},
    {"a:loadBytes('') return a:getLength()", "0 |  @0"},
    // failures: the same error on both roads, and the object as it was
    {"a:loadBytes('\\1\\2\\3') return a:readInt()",
     "error: ByteArray.read: unable to read 4 bytes beyond the end of the data"},
    {"a:loadBytes('\\0\\128') return a:readString()",
     "error: ByteArray.readString: negative string length -32768"},
    {"a:writeByte(1) a:setPosition(0) return a:readByte()",
     "error: ByteArray.read: nothing has been loaded; call loadBytes first"},
    {"a:reSet() a:writeInt(1)",
     "error: ByteArray.write: the byte array has been reset; call init first"},
    {"a:reSet() return a:getPosition()",
     "error: ByteArray.getPosition: the byte array has been reset; call init first"},
    {"a:reSet() return a:getLength()", "0 | - @0"},
    {"a:writeByte(256)", "error: ByteArray.writeByte: 256 does not fit in 8 bits"},
    {"a:writeShort(-32769)", "error: ByteArray.writeShort: -32769 does not fit in 16 bits"},
    {"a:writeInt(4294967296)", "error: ByteArray.writeInt: 4294967296 does not fit in 32 bits"},
    {"a:writeShort(1e10)",
     "error: bad argument #2 to 'Korvane.socket.ByteArray.writeShort' (number out of range for "
     "an integer)"},
    {"a:writeNumber(0/0)",
     "error: ByteArray.writeNumber: nan is not a number within the signed 64-bit range"},
    {"a:writeNumber(2^63)",
     "error: ByteArray.writeNumber: 9223372036854775808.000000 is not a number within the "
     "signed 64-bit range"},
    {"a:setPosition(-1)", "error: ByteArray.setPosition: negative position -1"},
    {"a:loadBytes('\\1\\2', 3)", "error: ByteArray.loadBytes: startPosition 3 lies outside 0 to 2"},
    {"a:writeString(('x'):rep(32768))",
     "error: ByteArray.writeString: the text has 32768 UTF-8 bytes; at most 32767 can be read "
     "back"},
    {"a:writeByte('1')",
     "error: bad argument #2 to 'Korvane.socket.ByteArray.writeByte' (number expected, got "
     "string)"},
    {"a:writeByte()", "error: invalid arguments to method: Korvane.socket.ByteArray.writeByte"},
    {"a:writeByte(1, 2)", "error: invalid arguments to method: Korvane.socket.ByteArray.writeByte"},
    {"ByteArray.writeByte({}, 1)",
     "error: bad argument #1 to 'Korvane.socket.ByteArray.writeByte' (Korvane.socket.ByteArray "
     "expected, got table)"},
};

// It does not build on NetLuaTest, whose constructor already calls bindNetwork, because here the
// road has to be chosen before the classes are bound.
class ByteArrayRoads : public ::testing::Test {
  protected:
    // Tells which kind of function a script gets for writeShort in a new state, with writeShort
    // standing in for the other methods.
    static std::string road(bool fast) {
        engine::lua::State state;
        // This comes before bindNetwork, the same order as in runOnRoad, so that the classes are
        // bound with the road already chosen.
        engine::lua::StateData::of(state.L()).fastCalls = fast;
        Korvane::bindNetwork(state.L());
        // With 'S', debug.getinfo fills in the field what, which is "C" for a function implemented
        // in C and "Lua" for one written in Lua.
        return state
            .doString("return debug.getinfo(Korvane.socket.ByteArray.writeShort, 'S').what")[0]
            .asString();
    }
};

// The two roads run in separate states, and the whole table has been run on both before anything
// is compared.
TEST_F(ByteArrayRoads, BothRoadsGiveTheSameResultsAndErrors) {
    const auto plain = net_lua_test::runOnRoad(false, kHarness, kCases);
    const auto fast = net_lua_test::runOnRoad(true, kHarness, kCases);
    // runOnRoad adds one text per case, even when a script gives nothing, so index i means the
    // same case in both vectors and in the table.
    for (std::size_t i = 0; i < std::size(kCases); ++i) {
        EXPECT_EQ(plain[i], kCases[i].expected) << "bound road: " << kCases[i].script;
        // This compares with the bound road, not with the table, so it fails only when the roads
        // differ. A mistake shared by both shows up in the line above alone.
        EXPECT_EQ(fast[i], plain[i]) << "fast road: " << kCases[i].script;
    }
}

// The comparison of the two roads would also pass if both used the bound functions. This test
// makes sure that under LuaJIT the second one really is different.
TEST_F(ByteArrayRoads, TheFastRoadIsTakenOnlyUnderLuaJit) {
    EXPECT_EQ(road(false), "C");
    // Under PUC Lua, asking for fast calls must still leave the bound C function in place.
    EXPECT_EQ(road(true), engine::lua::kLuaJit ? "Lua" : "C");
}

}  // namespace
