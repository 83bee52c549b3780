#include <cstdint>
#include <string>

#include "engine/lua/bind.h"
#include "src/net/byte_array.h"
#include "src/net/wrap_net.h"
#include "src/net/writer_ranges.h"

namespace Korvane::socket {

void installByteArrayScriptSide(lua_State* L);

namespace {

// Raises the writer's error unless v lies in its range.
void checkRange(const WriterRange& r, std::int64_t v) {
    if (v < r.low || v > r.high)
        throw ArgumentError("ByteArray." + std::string(r.name) + ": " + std::to_string(v) +
                            " does not fit in " + std::to_string(r.bits) + " bits");
}

void writeByte(ByteArray& a, std::int32_t v) {
    checkRange(kWriteByteRange, v);
    a.writeByte(std::uint8_t(v));
}

void writeShort(ByteArray& a, std::int32_t v) {
    checkRange(kWriteShortRange, v);
    a.writeShort(std::int16_t(std::uint16_t(v)));
}

void writeInt(ByteArray& a, std::int64_t v) {
    checkRange(kWriteIntRange, v);
    a.writeInt(std::int32_t(std::uint32_t(v)));
}

}  // namespace

// The hot path of every packet. Under LuaJIT the script side (wrap_byte_array_ffi.cpp) answers
// the plain calls and brings every other one here; a failing operation leaves the object as it
// was, so that road can run it again to raise the error.
void bindByteArray(lua_State* L) {
    using namespace engine::lua;
    Class<ByteArray>(L, "Korvane.socket.ByteArray")
        .ctor<>(help("An empty array."))
        .method("init", &ByteArray::init, help("Empties the array."))
        .method("loadBytes", &ByteArray::loadBytes, defaults(0),
                help("Writes data from startPosition on at the cursor, then moves the cursor to 0.",
                     {"data", "startPosition"}))
        .method("readByte", &ByteArray::readByte, help("Reads a signed byte."))
        .method("writeByte", &writeByte, help("Writes a byte (-128 to 255).", {"value"}))
        .method("readBoolean", &ByteArray::readBoolean, help("Reads a byte as a boolean."))
        .method("writeBoolean", &ByteArray::writeBoolean, help("Writes 1 or 0.", {"value"}))
        .method("readShort", &ByteArray::readShort,
                help("Reads a signed 16-bit little-endian integer."))
        .method("writeShort", &writeShort,
                help("Writes a 16-bit little-endian integer (-32768 to 65535).", {"value"}))
        .method("readInt", &ByteArray::readInt,
                help("Reads a signed 32-bit little-endian integer."))
        .method(
            "writeInt", &writeInt,
            help("Writes a 32-bit little-endian integer (signed or unsigned range).", {"value"}))
        .method("readNumber", &ByteArray::readNumber,
                help("Reads a signed 64-bit little-endian integer as a number."))
        .method("writeNumber", &ByteArray::writeNumber,
                help("Writes a number truncated to a 64-bit little-endian integer.", {"value"}))
        .method("readString", &ByteArray::readString, help("Reads a text after its 16-bit length."))
        .method("writeString", &ByteArray::writeString,
                help("Writes a text after its 16-bit length; nil writes nothing.", {"value"}))
        .method("getPosition", &ByteArray::getPosition, help("The cursor."))
        .method("setPosition", &ByteArray::setPosition,
                help("Moves the cursor; past the end is allowed, negative is an error.", {"v"}))
        .method("readUByte", &ByteArray::readUByte, help("Reads an unsigned byte."))
        .method("readUShort", &ByteArray::readUShort,
                help("Reads an unsigned 16-bit little-endian integer."))
        .method("readUInt", &ByteArray::readUInt,
                help("Reads an unsigned 32-bit little-endian integer."))
        .method("readIntString", &ByteArray::readIntString,
                help("Reads a text after its 32-bit length."))
        .method("getLength", &ByteArray::getLength, help("The number of bytes held."))
        .method("getSendBytes", &ByteArray::getSendBytes,
                help("A copy of the bytes held, for send."))
        .method("reSet", &ByteArray::reSet, help("Moves the cursor to 0, keeping the bytes."))
        .tostring([](const ByteArray&) { return "Korvane.socket.ByteArray"; });
    installByteArrayScriptSide(L);
}

}  // namespace Korvane::socket
