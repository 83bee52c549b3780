#pragma once
// The little-endian codec of packet bodies: one growable buffer with one cursor shared by
// reading and writing. Nothing on the wire describes itself; the reader must know the fields.
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "src/net/errors.h"
#include "src/net/packet_bytes.h"

namespace Korvane::socket {

// The script side under LuaJIT (src/net/wrap_byte_array_ffi.cpp) keeps byte arrays in FFI
// memory and reads and writes this layout itself.
struct ByteArrayHost;

class ByteArray {
  public:
    ByteArray() { init(); }
    ByteArray(const ByteArray& other);
    ByteArray(ByteArray&& other) noexcept;
    ByteArray& operator=(const ByteArray& other);
    ByteArray& operator=(ByteArray&& other) noexcept;
    ~ByteArray() { release(); }

    // A new empty buffer, cursor 0, no reader.
    void init();
    // Drops the reader and the buffer. Until the next init only init, reSet and getLength work.
    void reSet();

    // Writes data[startPosition..] at the cursor, then rewinds the cursor to 0 and makes the
    // reader. Empty data does nothing at all.
    void loadBytes(std::span<const std::uint8_t> data, int startPosition = 0);

    std::uint32_t getPosition() const;
    void setPosition(std::int64_t v);
    std::int64_t getLength() const { return present_ ? std::int64_t(size_) : 0; }
    // A copy of the whole content, wherever the cursor stands.
    Bytes getSendBytes() const;
    // The whole content in place, until the next change; throws like getSendBytes after reSet.
    std::span<const std::uint8_t> content() const;

    void writeByte(std::uint8_t b) { put(&b, 1); }
    void writeBoolean(bool b) { writeByte(b ? 1 : 0); }
    void writeShort(std::int16_t v) { storeLE(reserve(2), v); }
    void writeInt(std::int32_t v) { storeLE(reserve(4), v); }
    // Truncates toward zero to a signed 64-bit integer. NaN, infinities and values outside the
    // 64-bit range raise ArgumentError and write nothing.
    void writeNumber(double v);
    // A 16-bit count of UTF-8 bytes, then the bytes. nullopt writes nothing at all. A text whose
    // UTF-8 form exceeds 32767 bytes raises ArgumentError and writes nothing: its count would
    // read back as negative.
    void writeString(std::optional<std::string_view> s) {
        requireBuffer("writeString");
        if (s) writeText(*s);
    }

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
    // The most a byte array may hold: 1 GiB, thousands of times the largest packet body and
    // well above any archive a game loads whole. A write (or load) that would make the content
    // longer raises ArgumentError and writes nothing, so a cursor set far past the end cannot
    // make the next write zero-fill gigabytes.
    static constexpr std::uint64_t kMaxLength = std::uint64_t(1) << 30;
    // Content up to this size lives inside the object: most packet bodies do, so making and
    // dropping a byte array for one packet allocates nothing more.
    static constexpr std::size_t kInline = 96;
    // Storage a reused builder keeps across init: most packets fit in it, and a builder that
    // once carried a large body does not hold on to that memory.
    static constexpr std::uint32_t kKeptCapacity = 4096;

  private:
    friend struct ByteArrayHost;
    bool onHeap() const { return data_ != small_; }
    void release() {
        if (onHeap()) delete[] data_;
        data_ = small_;
        capacity_ = kInline;
    }
    void assign(const ByteArray& other);
    void requireBuffer(const char* op) const {
        if (!present_) missingBuffer(op);
    }
    [[noreturn]] static void missingBuffer(const char* op);
    // Room for n bytes at the cursor: the content grows to the cursor + n, any gap between the
    // old end and the cursor filled with zeros. Returns where the n bytes go.
    std::uint8_t* reserve(std::size_t n) {
        requireBuffer("write");
        std::uint64_t end = std::uint64_t(pos_) + n;
        if (end > size_) {
            if (end > capacity_ || pos_ > size_)
                grow(end);
            else
                size_ = std::uint32_t(end);
        }
        std::uint8_t* at = data_ + pos_;
        pos_ = std::int64_t(end);
        return at;
    }
    void grow(std::uint64_t end);
    void writeText(std::string_view text);
    template <class T>
    static void storeLE(std::uint8_t* p, T value) {
        using U = std::make_unsigned_t<T>;
        U v = U(value);
        for (std::size_t i = 0; i < sizeof(T); ++i) p[i] = std::uint8_t(v >> (8 * i));
    }
    void put(const void* src, std::size_t n) {
        std::uint8_t* at = reserve(n);
        if (n) std::memcpy(at, src, n);
    }
    // The next n bytes for a fixed-width read; throws EndOfDataError when fewer remain.
    const std::uint8_t* take(std::size_t n);
    std::string readRun(std::int64_t count, std::size_t countWidth);

    // The buffer: size_ bytes of content in capacity_ bytes of storage, small_ or the heap
    // (both at most kMaxLength). init keeps the storage of a small buffer, so a builder reused
    // for every packet allocates at most once. Plain members in a fixed order: the script side
    // under LuaJIT declares the same layout.
    std::uint8_t* data_ = small_;
    std::uint32_t size_ = 0;
    std::uint32_t capacity_ = kInline;
    std::int64_t pos_ = 0;        // the cursor, never negative; may lie past the end
    bool present_ = false;        // false after reSet, until init
    bool reader_ = false;         // made by the first loadBytes after init
    std::uint8_t hostFlags_ = 0;  // the host's own (ByteArrayHost); the codec never reads it
    std::uint8_t small_[kInline];
};

}  // namespace Korvane::socket
