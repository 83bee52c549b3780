#pragma once
// The little-endian codec of packet bodies: one growable buffer with one cursor shared by
// reading and writing. Nothing on the wire describes itself; the reader must know the fields.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "src/net/bytes.h"
#include "src/net/errors.h"

namespace Korvane::socket {

class ByteArray {
  public:
    ByteArray() { init(); }

    // A new empty buffer, cursor 0, no reader.
    void init();
    // Drops the reader and the buffer. Until the next init only init, reSet and getLength work.
    void reSet();

    // Writes data[startPosition..] at the cursor, then rewinds the cursor to 0 and makes the
    // reader. Empty data does nothing at all.
    void loadBytes(std::span<const std::uint8_t> data, int startPosition = 0);

    std::uint32_t getPosition() const;
    void setPosition(std::int64_t v);
    std::int64_t getLength() const { return stream_ ? std::int64_t(stream_->size()) : 0; }
    // A copy of the whole content, wherever the cursor stands.
    Bytes getSendBytes() const;

    void writeByte(std::uint8_t b) { put(&b, 1); }
    void writeBoolean(bool b) { writeByte(b ? 1 : 0); }
    void writeShort(std::int16_t v);
    void writeInt(std::int32_t v);
    // Truncates toward zero to a signed 64-bit integer. NaN, infinities and values outside the
    // 64-bit range raise ArgumentError and write nothing.
    void writeNumber(double v);
    // A 16-bit count of UTF-8 bytes, then the bytes. nullopt writes nothing at all. A text whose
    // UTF-8 form exceeds 32767 bytes raises ArgumentError and writes nothing: its count would
    // read back as negative.
    void writeString(std::optional<std::string_view> s);

    std::int8_t readByte() { return std::int8_t(take(1)[0]); }
    std::uint8_t readUByte() { return take(1)[0]; }
    bool readBoolean() { return take(1)[0] != 0; }
    std::int16_t readShort();
    std::uint16_t readUShort();
    std::int32_t readInt();
    std::uint32_t readUInt();
    double readNumber();
    std::string readString();
    std::string readIntString();

    static constexpr std::size_t kMaxStringBytes = 32767;

  private:
    Bytes& buffer(const char* op);
    const Bytes& buffer(const char* op) const;
    void put(const void* src, std::size_t n);
    // The next n bytes for a fixed-width read; throws EndOfDataError when fewer remain.
    const std::uint8_t* take(std::size_t n);
    std::string readRun(std::int64_t count, std::size_t countWidth);

    std::optional<Bytes> stream_;  // the buffer; absent after reSet
    std::uint64_t pos_ = 0;        // the cursor; may lie past the end
    bool reader_ = false;          // made by the first loadBytes after init
};

}  // namespace Korvane::socket
