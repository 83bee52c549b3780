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
        .ctor<>()
        .method("init", &ByteArray::init)
        .method("loadBytes", &ByteArray::loadBytes, defaults(0))
        .method("readByte", &ByteArray::readByte)
        .method("writeByte", &writeByte)
        .method("readBoolean", &ByteArray::readBoolean)
        .method("writeBoolean", &ByteArray::writeBoolean)
        .method("readShort", &ByteArray::readShort)
        .method("writeShort", &writeShort)
        .method("readInt", &ByteArray::readInt)
        .method("writeInt", &writeInt)
        .method("readNumber", &ByteArray::readNumber)
        .method("writeNumber", &ByteArray::writeNumber)
        .method("readString", &ByteArray::readString)
        .method("writeString", &ByteArray::writeString)
        .method("getPosition", &ByteArray::getPosition)
        .method("setPosition", &ByteArray::setPosition)
        .method("readUByte", &ByteArray::readUByte)
        .method("readUShort", &ByteArray::readUShort)
        .method("readUInt", &ByteArray::readUInt)
        .method("readIntString", &ByteArray::readIntString)
        .method("getLength", &ByteArray::getLength)
        .method("getSendBytes", &ByteArray::getSendBytes)
        .method("reSet", &ByteArray::reSet)
        .tostring([](const ByteArray&) { return "Korvane.socket.ByteArray"; });
    installByteArrayScriptSide(L);
}

}  // namespace Korvane::socket
