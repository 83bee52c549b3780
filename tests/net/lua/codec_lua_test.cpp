// The codec as scripts use it: writing and reading packets, the three forms a byte array comes
// in, the byte-array object that comes out, and the errors scripts see.
#include "tests/net/lua/net_lua_fixture.h"

namespace net_lua_test {
namespace {

// Adds nothing to the shared fixture but a suite name. The tests run a script that leaves its
// results in Lua globals (`sent`, `r`, `b`) and read them back with later eval and str calls. A
// `local` would be gone when its chunk ends, so only values that aren't checked afterwards are
// local.
class CodecLuaTest : public NetLuaTest {};

// A packet carries no field types or names, so the reads must follow the order of the writes. Both
// objects keep their own position.
TEST_F(CodecLuaTest, WorkedExampleWritesAndReadsBack) {
    run(R"(
        local a = ByteArray.New()
        a:writeShort(1)
        a:writeString("ab")
        a:writeNumber(-2.5)
        a:writeBoolean(true)
        sent = a:getSendBytes()
        local b = ByteArray.New()
        b:loadBytes(sent)
        r = {b:readShort(), b:readString(), b:readNumber(), b:readBoolean(), b:getPosition()}
    )");
    // By field: 01 00 is the short, 02 00 61 62 the string behind its two-byte length, the next
    // eight bytes are -2 in two's complement, and 01 is the boolean.
    EXPECT_EQ(str("hex(sent)"), "01 00 02 00 61 62 fe ff ff ff ff ff ff ff 01");
    EXPECT_EQ(eval("r[1]").asInt(), 1);
    EXPECT_EQ(str("r[2]"), "ab");
    // The fraction is lost on writing, toward zero: -2.5 comes back as -2, not -3.
    EXPECT_EQ(eval("r[3]").asNumber(), -2.0);
    EXPECT_TRUE(eval("r[4]").asBool());
    // 2 + (2 + 2) + 8 + 1 = 15 bytes, so the reader has consumed the whole packet.
    EXPECT_EQ(eval("r[5]").asInt(), 15);
}

// Several fields are deliberately read with another type than they were written with, to show that
// the wire holds only bits: a byte of 255 is read signed, a byte of 2 as a boolean, and negative
// integers unsigned. The int 3 followed by three single bytes builds by hand what readIntString
// expects, a four-byte length and then the text.
TEST_F(CodecLuaTest, EveryReadAndWriteFromScript) {
    run(R"(
        local a = ByteArray.New()
        a:writeByte(255) a:writeByte(2) a:writeShort(-2) a:writeInt(-3)
        a:writeNumber(2.9) a:writeNumber(-2.9) a:writeString("") a:writeString(nil)
        a:writeString("中") a:writeInt(3) a:writeByte(0x61) a:writeByte(0x62) a:writeByte(0x63)
        a:writeShort(65535) a:writeInt(4294967295)
        len = a:getLength()
        local b = ByteArray.New()
        b:loadBytes(a:getSendBytes())
        r = {b:readByte(), b:readBoolean(), b:readUShort(), b:readUInt(), b:readNumber(),
             b:readNumber(), b:readString(), b:readString(), b:readIntString(),
             b:readShort(), b:readInt()}
        b:setPosition(0)
        u = b:readUByte()
    )");
    // One term per field, 44 in all. The 2 is the empty string, which is just its length;
    // writeString(nil) has no term because it writes nothing. The 5 is "中" (2 + 3 bytes) and the 7
    // is the hand-built string (4 + 3).
    EXPECT_EQ(eval("len").asInt(), 1 + 1 + 2 + 4 + 8 + 8 + 2 + 5 + 7 + 2 + 4);
    EXPECT_EQ(eval("r[1]").asInt(), -1);
    // The byte read here is 2: a value other than 1 counts as true as well.
    EXPECT_TRUE(eval("r[2]").asBool());
    // -2 is stored as fe ff, which is 65534 when read unsigned.
    EXPECT_EQ(eval("r[3]").asInt(), 65534);
    // In the same way -3 becomes 2^32 - 3.
    EXPECT_EQ(eval("r[4]").asInt(), 4294967293);
    EXPECT_EQ(eval("r[5]").asNumber(), 2.0);
    EXPECT_EQ(eval("r[6]").asNumber(), -2.0);
    EXPECT_EQ(str("r[7]"), "");
    // The nil string left no trace, so the read after the empty string already gives the next
    // text.
    EXPECT_EQ(str("r[8]"), "中");
    EXPECT_EQ(str("r[9]"), "abc");
    EXPECT_EQ(eval("r[10]").asInt(), -1);
    EXPECT_EQ(eval("r[11]").asInt(), -1);
    // setPosition(0) also moves the reader back. The first byte, which readByte gave as -1, is 255
    // when read unsigned.
    EXPECT_EQ(eval("u").asInt(), 255);
}

// Long enough for the JIT to compile the loops: every packet differs, so a value carried over
// from an earlier call would show.
TEST_F(CodecLuaTest, WriteByteTakesTheSignedAndTheUnsignedRange) {
    // Twice through the same loop: under LuaJIT the second round runs compiled.
    run(R"(
        local a = ByteArray.New()
        for round = 1, 2 do
          for _, v in ipairs({-128, -1, -0.5, 0, 127, 128, 255, 255.9}) do a:writeByte(v) end
        end
        sent = a:getSendBytes()
        local b = ByteArray.New()
        b:loadBytes(sent)
        back = ByteArray.New()
        for i = 1, #tostring(sent) do back:writeByte(b:readByte()) end
    )");
    // Different inputs share a byte: -128 and 128 both give 80, -1 and 255 both give ff. Fractions
    // are cut before the range matters, so -0.5 is 00 and 255.9 still fits as ff. The second half
    // must repeat the first exactly.
    EXPECT_EQ(str("hex(sent)"), "80 ff 00 00 7f 80 ff ff 80 ff 00 00 7f 80 ff ff");
    // readByte returns values from -128 to 127, and writing those back must restore the same bits
    // even where the original value was above 127.
    EXPECT_EQ(str("hex(back:getSendBytes())"), str("hex(sent)"));  // what readByte gave back
}

// Two objects serve all 5000 packets, so init must clear the contents and the position each time.
// The values stay in range: shorts run from -2499 to 2500, ints reach 500015000, and numbers go
// down to -5e12, beyond 32 bits but exact in a double. Every third packet is loaded as a
// byte-array object and the others as strings, so the loop changes between input forms.
TEST_F(CodecLuaTest, ManyDifferentPacketsInOneLoop) {
    auto r = run(R"(
        local a, b = ByteArray.New(), ByteArray.New()
        for k = 1, 5000 do
          a:init()
          a:writeShort(k - 2500)
          a:writeInt(k * 100003)
          a:writeString("text" .. k)
          a:writeNumber(-k * 1e9)
          a:writeBoolean(k % 2 == 0)
          a:writeByte(k % 256)
          b:init()
          if k % 3 == 0 then b:loadBytes(a:getSendBytes()) else b:loadBytes(tostring(a:getSendBytes())) end
          local s, i, t, n, f, u = b:readShort(), b:readInt(), b:readString(), b:readNumber(),
                                   b:readBoolean(), b:readUByte()
          if s ~= k - 2500 or i ~= k * 100003 or t ~= "text" .. k or n ~= -k * 1e9 or
             f ~= (k % 2 == 0) or u ~= k % 256 or b:getPosition() ~= a:getLength() then
            return k, s, i, t, n, f, u
          end
        end
        return 0
    )");
    // Must stop the test on failure, since the next line reads the first element.
    ASSERT_FALSE(r.empty());
    // Packets are numbered from 1, so 0 can only mean that no packet differed. On a mismatch the
    // script stops at once and returns the packet number, then the values it read.
    EXPECT_EQ(r[0].asInt(), 0) << "packet " << r[0].asInt() << " read back wrong";
}

TEST_F(CodecLuaTest, PlainCallsAreCompiledUnderLuaJit) {
    // GTEST_SKIP returns from the test, so the checks below run only where the FFI exists.
    if (!engine::lua::kLuaJit) GTEST_SKIP() << "no FFI in this interpreter";
    // The readers, the writers and getSendBytes are script functions over the FFI, the rest are
    // bound functions.
    EXPECT_EQ(str("debug.getinfo(ByteArray.New().writeShort, 'S').what"), "Lua");
    EXPECT_EQ(str("debug.getinfo(ByteArray.readString, 'S').what"), "Lua");
    EXPECT_EQ(str("debug.getinfo(ByteArray.getSendBytes, 'S').what"), "Lua");
    EXPECT_EQ(str("debug.getinfo(ByteArray.reSet, 'S').what"), "C");
}

TEST_F(CodecLuaTest, LoadBytesTakesNilStringsAndByteArrayObjects) {
    // `input` is a Lua expression that is assigned to the global `x`; `call` is a statement that
    // uses `x` and a fresh global `a`.
    struct Case {
        const char* input;
        const char* call;
        // The empty text is not the same as nullptr: start 5 of five bytes is valid and leaves an
        // empty buffer, whose content and position are then checked.
        const char* loaded;  // hex of the buffer afterwards; nil: nothing was loaded
    };
    // The name `five` first holds the codec object and is then replaced by the bytes taken from
    // it, so the cases load a byte-array object.
    run("five = ByteArray.New() for i = 1, 5 do five:writeByte(i) end five = five:getSendBytes()");
    const Case cases[] = {
        {"five", "a:loadBytes(x)", "01 02 03 04 05"},
        {"five", "a:loadBytes(x, 0)", "01 02 03 04 05"},
        {"five", "a:loadBytes(x, 2)", "03 04 05"},
        {"five", "a:loadBytes(x, 5)", ""},
        {"'\\1\\2\\3\\4\\5'", "a:loadBytes(x)", "01 02 03 04 05"},
        {"'\\1\\2\\3\\4\\5'", "a:loadBytes(x, 2)", "03 04 05"},
        {"engine.Bytes.New('\\1\\2\\3')", "a:loadBytes(x)", "01 02 03"},
        {"nil", "a:loadBytes(x)", nullptr},
        {"''", "a:loadBytes(x)", nullptr},
    };
    for (const auto& c : cases) {
        // Builds one chunk such as "x = five a = ByteArray.New() a:loadBytes(x, 2)". Creating `a`
        // anew keeps bytes of an earlier case out, which matters because loading appends.
        run(std::string("x = ") + c.input + " a = ByteArray.New() " + c.call);
        SCOPED_TRACE(std::string(c.input) + " / " + c.call);
        // nil and the empty string end here: a call that raises nothing, yet leaves the object as
        // if loadBytes had never been called.
        if (!c.loaded) {
            // Nothing happened at all: no reader, so a read fails.
            EXPECT_EQ(eval("a:getLength()").asInt(), 0);
            EXPECT_EQ(error("a:readByte()"),
                      "ByteArray.read: nothing has been loaded; call loadBytes first");
            continue;
        }
        EXPECT_EQ(str("hex(a:getSendBytes())"), c.loaded);
        // Loading does not advance the position, so reading starts at the first loaded byte, also
        // when a start offset was given.
        EXPECT_EQ(eval("a:getPosition()").asInt(), 0);
    }
}

// getSendBytes gives the whole buffer whatever the position is: the script goes back to 0 first
// and still gets all four bytes.
TEST_F(CodecLuaTest, SendBytesArriveAsAByteArrayObject) {
    run(R"(
        local a = ByteArray.New()
        a:writeInt(0x01020304)
        a:setPosition(0)
        b = a:getSendBytes()
    )");
    EXPECT_EQ(str("type(b)"), lua_test::kBytesType);
    EXPECT_EQ(eval("#ByteArray.New():getSendBytes()").asInt(), 0);
    EXPECT_EQ(eval("#b").asInt(), 4);
    EXPECT_EQ(eval("b.Length").asInt(), 4);
    // Indexes start at 1, and the lowest byte of 0x01020304 comes first.
    EXPECT_EQ(eval("b[1]").asInt(), 4);
    EXPECT_EQ(eval("b[4]").asInt(), 1);
    // Reading past the end gives nil, as with a Lua table, and raises nothing.
    EXPECT_TRUE(eval("b[5] == nil").asBool());
    EXPECT_EQ(str("tostring(b)"), "\x04\x03\x02\x01");
    EXPECT_EQ(str("b:ToString()"), "\x04\x03\x02\x01");
    // A copy: the buffer is untouched by changes to it, and it loads like any byte array.
    run("b[1] = 9 c = ByteArray.New() c:loadBytes(b)");
    // Changing the first byte from 04 to 09 changes the lowest byte of the integer, which shows
    // that loadBytes sees edits made by index.
    EXPECT_EQ(eval("c:readInt()").asInt(), 0x01020309);
}

TEST_F(CodecLuaTest, AByteArrayObjectCrossesCxxAsItsBytes) {
    // C++ keeps the bytes as they were when it took them; handed back, they arrive as a new
    // byte-array object with those bytes.
    run(R"(a = ByteArray.New() a:writeShort(0x0201) b = a:getSendBytes()
           function back(x) return rawequal(x, b), type(x), hex(x) end)");
    // Must be taken before the script changes `b`, because the test is about which bytes C++ then
    // holds.
    Value held = eval("b");
    run("b[1] = 9");
    // 0x0201 is stored as 01 02; the 9 written afterwards must not show up here.
    EXPECT_EQ(held.asBytes(), (std::vector<std::uint8_t>{1, 2}));
    auto r = state.callFunction("back", {held});
    // The call's result is dereferenced below, so a failed call has to end the test here.
    ASSERT_TRUE(r);
    // What arrives is a different object from `b`, although it was made from it.
    EXPECT_FALSE((*r)[0].asBool());
    EXPECT_EQ((*r)[1].asString(), lua_test::kBytesType);
    EXPECT_EQ((*r)[2].asString(), "01 02");
}

TEST_F(CodecLuaTest, ErrorsReachTheScript) {
    struct Case {
        const char* code;
        const char* text;
    };
    // The limits are probed one step outside: 65536 and -32769 for shorts, 256 and -129 for bytes.
    // A start offset may equal the length, so for 'abc' 3 is allowed and 4 is not. The bytes 00 80
    // read as a signed length give -32768. setPosition accepts 6e9; the size limit is checked at
    // the write, which would need 6000000001 bytes. In "bad argument" messages the object is #1,
    // so the first script argument is #2.
    const Case cases[] = {
        {"ByteArray.New(1)", "invalid arguments to ctor method: Korvane.socket.ByteArray.New"},
        {"ByteArray.New():loadBytes()",
         "invalid arguments to method: Korvane.socket.ByteArray.loadBytes"},
        {"ByteArray.New():loadBytes('ab', 0, 1)",
         "invalid arguments to method: Korvane.socket.ByteArray.loadBytes"},
        {"ByteArray.New():writeInt()",
         "invalid arguments to method: Korvane.socket.ByteArray.writeInt"},
        {"ByteArray.loadBytes(nil, 'ab')", "attempt to index loadBytes on a nil value"},
        {"ByteArray.New():loadBytes('abc', 4)",
         "ByteArray.loadBytes: startPosition 4 lies outside 0 to 3"},
        {"ByteArray.New():loadBytes('abc', -1)",
         "ByteArray.loadBytes: startPosition -1 lies outside 0 to 3"},
        {"local a = ByteArray.New() a:loadBytes('abc') a:readInt()",
         "ByteArray.read: unable to read 4 bytes beyond the end of the data"},
        {"local a = ByteArray.New() a:loadBytes('\\0\\128') a:readString()",
         "ByteArray.readString: negative string length -32768"},
        {"local a = ByteArray.New() a:reSet() a:writeInt(1)",
         "ByteArray.write: the byte array has been reset; call init first"},
        {"local a = ByteArray.New() a:reSet() a:getSendBytes()",
         "ByteArray.getSendBytes: the byte array has been reset; call init first"},
        {"ByteArray.New():getSendBytes(1)",
         "invalid arguments to method: Korvane.socket.ByteArray.getSendBytes"},
        {"ByteArray.getSendBytes({})",
         "bad argument #1 to 'Korvane.socket.ByteArray.getSendBytes' (Korvane.socket.ByteArray "
         "expected, got table)"},
        {"ByteArray.New():loadBytes(engine.Bytes.New('abc'), 4)",
         "ByteArray.loadBytes: startPosition 4 lies outside 0 to 3"},
        {"ByteArray.New():setPosition(-1)", "ByteArray.setPosition: negative position -1"},
        {"ByteArray.New():writeShort(65536)",
         "ByteArray.writeShort: 65536 does not fit in 16 bits"},
        {"ByteArray.New():writeShort(-32769)",
         "ByteArray.writeShort: -32769 does not fit in 16 bits"},
        {"ByteArray.New():writeInt(2^32)",
         "ByteArray.writeInt: 4294967296 does not fit in 32 bits"},
        {"ByteArray.New():writeByte(256)", "ByteArray.writeByte: 256 does not fit in 8 bits"},
        {"ByteArray.New():writeByte(-129)", "ByteArray.writeByte: -129 does not fit in 8 bits"},
        {"local a = ByteArray.New() a:setPosition(6e9) a:writeByte(1)",
         "ByteArray.write: writing at position 6000000000 would make the byte array 6000000001 "
         "bytes long; it holds at most 1073741824"},
        {"ByteArray.New():writeString({})",
         "bad argument #2 to 'Korvane.socket.ByteArray.writeString' (string expected, got table)"},
        {"ByteArray.New():loadBytes(5)",
         "bad argument #2 to 'Korvane.socket.ByteArray.loadBytes' (bytes expected, got number)"},
    };
    for (const auto& c : cases) EXPECT_EQ(error(c.code), c.text) << c.code;
    // The object is usable again after init.
    EXPECT_EQ(eval("(function() local a = ByteArray.New() a:reSet() local n = a:getLength() "
                   "a:init() a:writeInt(1) return n + a:getLength() end)()")
                  .asInt(),
              4);
}

// These objects show their class name, unlike the byte-array object from getSendBytes, whose
// tostring gives its raw bytes.
TEST_F(CodecLuaTest, ObjectsHaveATextForm) {
    EXPECT_EQ(str("tostring(ByteArray.New())"), "Korvane.socket.ByteArray");
    EXPECT_EQ(str("tostring(SocketNative.New())"), "Korvane.socket.SocketNative");
    EXPECT_EQ(str("tostring(Encrypt.New())"), "Korvane.encrypt.Encrypt");
}

}  // namespace
}  // namespace net_lua_test
