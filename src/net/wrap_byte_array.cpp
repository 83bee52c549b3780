#include <cstdint>
#include <string>

#include "engine/lua/bind.h"
#include "src/net/byte_array.h"
#include "src/net/wrap_byte_array_fast.h"
#include "src/net/wrap_net.h"

namespace Korvane::socket {
namespace {

// The codec has no writers for the unsigned forms: scripts write them through writeByte,
// writeShort and writeInt, so those take both the signed and the unsigned range and keep the low
// bits (a byte read with readByte is written back as it was read).
std::uint8_t toByte(std::int32_t v) {
    if (v < -128 || v > 255)
        throw ArgumentError("ByteArray.writeByte: " + std::to_string(v) +
                            " does not fit in 8 bits");
    return std::uint8_t(v);
}

std::int16_t toShort(std::int32_t v) {
    if (v < -32768 || v > 65535)
        throw ArgumentError("ByteArray.writeShort: " + std::to_string(v) +
                            " does not fit in 16 bits");
    return std::int16_t(std::uint16_t(v));
}

std::int32_t toInt(std::int64_t v) {
    if (v < -2147483648LL || v > 4294967295LL)
        throw ArgumentError("ByteArray.writeInt: " + std::to_string(v) +
                            " does not fit in 32 bits");
    return std::int32_t(std::uint32_t(v));
}

}  // namespace

void bindByteArray(lua_State* L) {
    using namespace engine::lua;
    Class<ByteArray>(L, "Korvane.socket.ByteArray")
        .ctor<>()
        .method("init", &ByteArray::init)
        .method("loadBytes", &ByteArray::loadBytes, defaults(0))
        .method("readByte", &ByteArray::readByte)
        .method("writeByte", [](ByteArray& a, std::int32_t v) { a.writeByte(toByte(v)); })
        .method("readBoolean", &ByteArray::readBoolean)
        .method("writeBoolean", &ByteArray::writeBoolean)
        .method("readShort", &ByteArray::readShort)
        .method("writeShort", [](ByteArray& a, std::int32_t v) { a.writeShort(toShort(v)); })
        .method("readInt", &ByteArray::readInt)
        .method("writeInt", [](ByteArray& a, std::int64_t v) { a.writeInt(toInt(v)); })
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
    installByteArrayFastPath(L);
}

}  // namespace Korvane::socket
