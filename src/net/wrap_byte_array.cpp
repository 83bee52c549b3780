#include <cstdint>
#include <string>

#include "engine/lua/bind.h"
#include "src/net/byte_array.h"
#include "src/net/wrap_net.h"

namespace Korvane::socket {
namespace {

// The codec has no writers for the unsigned forms: scripts write them through writeByte,
// writeShort and writeInt, so those take both the signed and the unsigned range and keep the low
// bits (a byte read with readByte is written back as it was read).
void writeByte(ByteArray& a, std::int32_t v) {
    if (v < -128 || v > 255)
        throw ArgumentError("ByteArray.writeByte: " + std::to_string(v) +
                            " does not fit in 8 bits");
    a.writeByte(std::uint8_t(v));
}

void writeShort(ByteArray& a, std::int32_t v) {
    if (v < -32768 || v > 65535)
        throw ArgumentError("ByteArray.writeShort: " + std::to_string(v) +
                            " does not fit in 16 bits");
    a.writeShort(std::int16_t(std::uint16_t(v)));
}

void writeInt(ByteArray& a, std::int64_t v) {
    if (v < -2147483648LL || v > 4294967295LL)
        throw ArgumentError("ByteArray.writeInt: " + std::to_string(v) +
                            " does not fit in 32 bits");
    a.writeInt(std::int32_t(std::uint32_t(v)));
}

}  // namespace

// The hot path of every packet: the readers, the writers and getSendBytes are fast calls. A
// failing operation leaves the object as it was, which fast calls require.
void bindByteArray(lua_State* L) {
    using namespace engine::lua;
    Class<ByteArray>(L, "Korvane.socket.ByteArray")
        .ctor<>()
        .fast<&ByteArray::init>("init")
        .fast<&ByteArray::loadBytes>("loadBytes", defaults(0))
        .fast<&ByteArray::readByte>("readByte")
        .fast<&writeByte>("writeByte")
        .fast<&ByteArray::readBoolean>("readBoolean")
        .fast<&ByteArray::writeBoolean>("writeBoolean")
        .fast<&ByteArray::readShort>("readShort")
        .fast<&writeShort>("writeShort")
        .fast<&ByteArray::readInt>("readInt")
        .fast<&writeInt>("writeInt")
        .fast<&ByteArray::readNumber>("readNumber")
        .fast<&ByteArray::writeNumber>("writeNumber")
        .fast<&ByteArray::readString>("readString")
        .fast<&ByteArray::writeString>("writeString")
        .fast<&ByteArray::getPosition>("getPosition")
        .fast<&ByteArray::setPosition>("setPosition")
        .fast<&ByteArray::readUByte>("readUByte")
        .fast<&ByteArray::readUShort>("readUShort")
        .fast<&ByteArray::readUInt>("readUInt")
        .fast<&ByteArray::readIntString>("readIntString")
        .fast<&ByteArray::getLength>("getLength")
        .fast<&ByteArray::getSendBytes, &ByteArray::content>("getSendBytes")
        .method("reSet", &ByteArray::reSet)
        .tostring([](const ByteArray&) { return "Korvane.socket.ByteArray"; });
}

}  // namespace Korvane::socket
