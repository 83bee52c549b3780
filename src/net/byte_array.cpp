#include "src/net/byte_array.h"

#include <cmath>
#include <cstring>
#include <string>

#include "src/net/utf8.h"

namespace Korvane::socket {
namespace {

template <class T>
T loadLE(const std::uint8_t* p) {
    using U = std::make_unsigned_t<T>;
    U v = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) v |= U(p[i]) << (8 * i);
    return T(v);
}

template <class T>
void storeLE(std::uint8_t* p, T value) {
    using U = std::make_unsigned_t<T>;
    U v = U(value);
    for (std::size_t i = 0; i < sizeof(T); ++i) p[i] = std::uint8_t(v >> (8 * i));
}

[[noreturn]] void missingBuffer(const char* op) {
    throw MissingObjectError(std::string("ByteArray.") + op +
                             ": the byte array has been reset; call init first");
}

}  // namespace

void ByteArray::init() {
    reSet();
    stream_.emplace();
    stream_->reserve(64);  // most packets fit: writing one grows the buffer only once or never
    pos_ = 0;
}

void ByteArray::reSet() {
    reader_ = false;
    stream_.reset();
    pos_ = 0;
}

Bytes& ByteArray::buffer(const char* op) {
    if (!stream_) missingBuffer(op);
    return *stream_;
}

const Bytes& ByteArray::buffer(const char* op) const {
    if (!stream_) missingBuffer(op);
    return *stream_;
}

void ByteArray::put(const void* src, std::size_t n) {
    Bytes& b = buffer("write");
    std::uint64_t end = pos_ + n;
    // Growing fills any gap between the old end and the cursor with zeros.
    if (end > b.size()) b.resize(end);
    if (n) std::memcpy(b.data() + pos_, src, n);
    pos_ = end;
}

const std::uint8_t* ByteArray::take(std::size_t n) {
    const Bytes& b = buffer("read");
    if (!reader_)
        throw MissingObjectError("ByteArray.read: nothing has been loaded; call loadBytes first");
    if (pos_ > b.size() || b.size() - pos_ < n)
        throw EndOfDataError("ByteArray.read: unable to read " + std::to_string(n) +
                             " bytes beyond the end of the data");
    const std::uint8_t* p = b.data() + pos_;
    pos_ += n;
    return p;
}

void ByteArray::loadBytes(std::span<const std::uint8_t> data, int startPosition) {
    if (data.empty()) return;
    buffer("loadBytes");
    if (startPosition < 0 || std::size_t(startPosition) > data.size())
        throw ArgumentError("ByteArray.loadBytes: startPosition " + std::to_string(startPosition) +
                            " lies outside 0 to " + std::to_string(data.size()));
    put(data.data() + startPosition, data.size() - std::size_t(startPosition));
    pos_ = 0;
    reader_ = true;
}

std::uint32_t ByteArray::getPosition() const {
    buffer("getPosition");
    return std::uint32_t(pos_);
}

void ByteArray::setPosition(std::int64_t v) {
    buffer("setPosition");
    if (v < 0) throw ArgumentError("ByteArray.setPosition: negative position " + std::to_string(v));
    pos_ = std::uint64_t(v);
}

Bytes ByteArray::getSendBytes() const {
    return buffer("getSendBytes");
}

void ByteArray::writeShort(std::int16_t v) {
    std::uint8_t b[2];
    storeLE(b, v);
    put(b, 2);
}

void ByteArray::writeInt(std::int32_t v) {
    std::uint8_t b[4];
    storeLE(b, v);
    put(b, 4);
}

void ByteArray::writeNumber(double v) {
    buffer("writeNumber");
    double t = std::trunc(v);
    // -2^63 is exact as a double; 2^63 is the first value past the range.
    if (!(t >= -9223372036854775808.0 && t < 9223372036854775808.0))
        throw ArgumentError("ByteArray.writeNumber: " + std::to_string(v) +
                            " is not a number within the signed 64-bit range");
    std::uint8_t b[8];
    storeLE(b, std::int64_t(t));
    put(b, 8);
}

void ByteArray::writeString(std::optional<std::string_view> s) {
    buffer("writeString");
    if (!s) return;
    std::string fixed;
    std::string_view text = *s;
    if (!utf8::valid(text)) {
        fixed = utf8::sanitize(text);
        text = fixed;
    }
    if (text.size() > kMaxStringBytes)
        throw ArgumentError("ByteArray.writeString: the text has " + std::to_string(text.size()) +
                            " UTF-8 bytes; at most 32767 can be read back");
    // One write of count and bytes: the buffer grows once.
    Bytes& b = *stream_;
    std::uint64_t end = pos_ + 2 + text.size();
    if (end > b.size()) b.resize(end);
    storeLE(b.data() + pos_, std::uint16_t(text.size()));
    if (!text.empty()) std::memcpy(b.data() + pos_ + 2, text.data(), text.size());
    pos_ = end;
}

std::int16_t ByteArray::readShort() {
    return loadLE<std::int16_t>(take(2));
}
std::uint16_t ByteArray::readUShort() {
    return loadLE<std::uint16_t>(take(2));
}
std::int32_t ByteArray::readInt() {
    return loadLE<std::int32_t>(take(4));
}
std::uint32_t ByteArray::readUInt() {
    return loadLE<std::uint32_t>(take(4));
}
double ByteArray::readNumber() {
    return double(loadLE<std::int64_t>(take(8)));
}

std::string ByteArray::readRun(std::int64_t count, std::size_t countWidth) {
    if (count < 0) {
        pos_ -= countWidth;  // a failed read leaves the cursor where it was
        throw FormatError("ByteArray.readString: negative string length " + std::to_string(count));
    }
    const Bytes& b = *stream_;
    std::uint64_t left = pos_ < b.size() ? b.size() - pos_ : 0;
    std::uint64_t n = std::min<std::uint64_t>(std::uint64_t(count), left);
    std::string s = utf8::decode(b.data() + (n ? pos_ : 0), n);
    pos_ += n;
    return s;
}

std::string ByteArray::readString() {
    return readRun(readShort(), 2);
}
std::string ByteArray::readIntString() {
    return readRun(readInt(), 4);
}

}  // namespace Korvane::socket
