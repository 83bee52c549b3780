/*
 * Encodes and decodes packet fields byte by byte in one buffer with a shared cursor. Writes get
 * their room from reserve, which calls grow when the storage is too small or the cursor lies past
 * the end; fixed-width reads go through take, and strings through readRun after their count.
 * Content starts in the object's inline storage and moves to a heap block when it outgrows it.
 * Reading needs a loadBytes after init, and after reSet an init must come first.
 */
#include "src/net/byte_array.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>

#include "engine/core/utf8.h"

namespace Korvane::socket {
namespace {

template <class T>
T loadLE(const std::uint8_t* p) {
    using U = std::make_unsigned_t<T>;
    U v = 0;
    // The lowest byte comes first whatever the machine's own order: FE FF gives 0xFFFE, which as a
    // signed 16-bit value is -2.
    for (std::size_t i = 0; i < sizeof(T); ++i) v |= U(p[i]) << (8 * i);
    return T(v);
}

// A body that outgrows the inline storage is most often a list (a bag, a ranking, a page of
// mail) of a kilobyte or more: its first heap block takes such a list in one allocation instead
// of doubling up to it.
constexpr std::uint64_t kFirstCapacity = 1024;

}  // namespace

void ByteArray::missingBuffer(const char* op) {
    throw MissingObjectError(std::string("ByteArray.") + op +
                             ": the byte array has been reset; call init first");
}

ByteArray::ByteArray(const ByteArray& other) {
    assign(other);
}

// The member initialisers have already pointed data_ at small_, so the release inside the
// assignment finds nothing to free.
ByteArray::ByteArray(ByteArray&& other) noexcept {
    *this = std::move(other);
}

ByteArray& ByteArray::operator=(const ByteArray& other) {
    // Assigning to itself would hand memcpy the same source and destination, which it does not
    // allow.
    if (this != &other) assign(other);
    return *this;
}

ByteArray& ByteArray::operator=(ByteArray&& other) noexcept {
    if (this == &other) return *this;
    if (other.onHeap()) {
        release();
        data_ = other.data_;
        capacity_ = other.capacity_;
        // The source must let go of the block, or both objects would delete it.
        other.data_ = other.small_;
        other.capacity_ = kInline;
    } else {
        // Inline bytes live inside the other object and cannot change hands, so they are copied;
        // they fit, as both objects have the same inline size.
        std::memcpy(small_, other.small_, other.size_);
        release();
    }
    size_ = other.size_;
    pos_ = other.pos_;
    present_ = other.present_;
    reader_ = other.reader_;
    // The source keeps present_, so it remains usable as an empty buffer, but it needs a new
    // loadBytes before it can be read.
    other.size_ = 0;
    other.pos_ = 0;
    other.reader_ = false;
    return *this;
}

void ByteArray::assign(const ByteArray& other) {
    // Storage that is large enough is reused; otherwise the new block has exactly the size of the
    // content, with no spare room.
    if (other.size_ > capacity_) {
        release();
        size_ = 0;  // stays whole if the allocation fails
        data_ = new std::uint8_t[other.size_];
        capacity_ = other.size_;
    }
    if (other.size_) std::memcpy(data_, other.data_, other.size_);
    size_ = other.size_;
    pos_ = other.pos_;
    present_ = other.present_;
    reader_ = other.reader_;
}

void ByteArray::init() {
    reader_ = false;
    if (capacity_ > kKeptCapacity) release();
    size_ = 0;
    pos_ = 0;
    present_ = true;
}

void ByteArray::reSet() {
    reader_ = false;
    present_ = false;
    release();
    size_ = 0;
    pos_ = 0;
}

void ByteArray::grow(std::uint64_t end) {
    // Checked before anything changes: a rejected write leaves the content as it was.
    if (end > kMaxLength)
        throw ArgumentError("ByteArray.write: writing at position " + std::to_string(pos_) +
                            " would make the byte array " + std::to_string(end) +
                            " bytes long; it holds at most " + std::to_string(kMaxLength));
    if (end > capacity_) {
        // Doubles, but to no less than 1024, no less than what is needed and no more than the
        // limit. From 96 bytes a write ending at 100 gives 1024; from 1024 a write ending at 3000
        // gives 3000, since 2048 would be too small.
        std::uint64_t cap = std::clamp<std::uint64_t>(
            std::max<std::uint64_t>(std::uint64_t(capacity_) * 2, kFirstCapacity), end, kMaxLength);
        // Allocated before the old block is released, so a failed allocation leaves the content
        // intact.
        auto* bigger = new std::uint8_t[std::size_t(cap)];
        if (size_) std::memcpy(bigger, data_, size_);
        release();
        data_ = bigger;
        capacity_ = std::uint32_t(cap);
    }
    // The gap between the old end and the cursor reads as zeros.
    if (pos_ > size_) std::memset(data_ + size_, 0, std::size_t(pos_ - size_));
    // Only the length changes here; reserve moves the cursor once this returns.
    size_ = std::uint32_t(end);
}

const std::uint8_t* ByteArray::take(std::size_t n) {
    requireBuffer("read");
    if (!reader_)
        throw MissingObjectError("ByteArray.read: nothing has been loaded; call loadBytes first");
    // The cursor may lie past the end, so that is tested first: with size 10 and cursor 12 the
    // difference is -2, which as an unsigned number would look like plenty of data. A failed read
    // leaves the cursor in place.
    if (pos_ > size_ || std::uint64_t(size_ - pos_) < n)
        throw EndOfDataError("ByteArray.read: unable to read " + std::to_string(n) +
                             " bytes beyond the end of the data");
    const std::uint8_t* p = data_ + pos_;
    pos_ += std::int64_t(n);
    return p;
}

void ByteArray::loadBytes(std::span<const std::uint8_t> data, int startPosition) {
    if (data.empty()) return;
    requireBuffer("loadBytes");
    if (startPosition < 0 || std::size_t(startPosition) > data.size())
        throw ArgumentError("ByteArray.loadBytes: startPosition " + std::to_string(startPosition) +
                            " lies outside 0 to " + std::to_string(data.size()));
    // The bytes go in at the cursor and older content stays: three bytes loaded at cursor 4 of a
    // 4-byte buffer make 7, and reading then starts from the first of them all.
    put(data.data() + startPosition, data.size() - std::size_t(startPosition));
    pos_ = 0;
    reader_ = true;
}

std::uint32_t ByteArray::getPosition() const {
    requireBuffer("getPosition");
    return std::uint32_t(pos_);
}

void ByteArray::setPosition(std::int64_t v) {
    requireBuffer("setPosition");
    if (v < 0) throw ArgumentError("ByteArray.setPosition: negative position " + std::to_string(v));
    pos_ = v;
}

Bytes ByteArray::getSendBytes() const {
    auto c = content();
    return Bytes(c.begin(), c.end());
}

std::span<const std::uint8_t> ByteArray::content() const {
    requireBuffer("getSendBytes");
    return {data_, std::size_t(size_)};
}

void ByteArray::writeNumber(double v) {
    requireBuffer("writeNumber");
    // The range test below is written as a negation because every comparison with NaN is false, so
    // NaN is rejected too.
    double t = std::trunc(v);
    // -2^63 is exact as a double; 2^63 is the first value past the range.
    if (!(t >= -9223372036854775808.0 && t < 9223372036854775808.0))
        // A NaN's sign is whatever the arithmetic left, and C libraries print it differently:
        // the same word everywhere.
        throw ArgumentError(
            "ByteArray.writeNumber: " + (std::isnan(v) ? "nan" : std::to_string(v)) +
            " is not a number within the signed 64-bit range");
    storeLE(reserve(8), std::int64_t(t));
}

void ByteArray::writeText(std::string_view text) {
    // Declared outside the branch because text may go on to view it until the bytes are copied.
    std::string fixed;
    if (!engine::utf8::valid(text)) {
        fixed = engine::utf8::sanitize(text);
        text = fixed;
    }
    // Measured after the repair, which can change the number of bytes. The text "hi" is written as
    // 02 00 68 69.
    if (text.size() > kMaxStringBytes)
        throw ArgumentError("ByteArray.writeString: the text has " + std::to_string(text.size()) +
                            " UTF-8 bytes; at most 32767 can be read back");
    // One write of count and bytes: the buffer grows once.
    std::uint8_t* at = reserve(2 + text.size());
    storeLE(at, std::uint16_t(text.size()));
    if (!text.empty()) std::memcpy(at + 2, text.data(), text.size());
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
    // A double is exact for whole numbers only up to 2^53: a stored 9007199254740993 reads as
    // 9007199254740992.
    return double(loadLE<std::int64_t>(take(8)));
}

// The caller has already read the count, so the cursor stands on the first text byte; countWidth
// is how far to step back when the count is negative.
std::string ByteArray::readRun(std::int64_t count, std::size_t countWidth) {
    if (count < 0) {
        pos_ -= std::int64_t(countWidth);  // a failed read leaves the cursor where it was
        throw FormatError("ByteArray.readString: negative string length " + std::to_string(count));
    }
    // A count larger than the remaining data is cut short instead of raising an error: a count of
    // 10 with 4 bytes left returns those 4.
    std::uint64_t left = pos_ < size_ ? std::uint64_t(size_ - pos_) : 0;
    std::uint64_t n = std::min<std::uint64_t>(std::uint64_t(count), left);
    std::string s = engine::utf8::sanitize(
        {reinterpret_cast<const char*>(data_ + (n ? pos_ : 0)), std::size_t(n)});
    // Advances by the bytes taken from the buffer, not by the length of s, which the repair may
    // have changed.
    pos_ += std::int64_t(n);
    return s;
}

std::string ByteArray::readString() {
    return readRun(readShort(), 2);
}
std::string ByteArray::readIntString() {
    // Differs from readString only in its 32-bit count, so a negative one steps back 4 bytes.
    return readRun(readInt(), 4);
}

}  // namespace Korvane::socket
