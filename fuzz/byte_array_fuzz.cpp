// Arbitrary sequences of ByteArray operations, checked against a model of its content, cursor
// and state: every failure must be one of the codec's errors, and nothing else may change
// what the model predicts.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "engine/core/utf8.h"
#include "src/net/byte_array.h"

using Korvane::socket::ByteArray;
using Korvane::socket::Bytes;
using Korvane::socket::NetError;

// Decodes the fuzz input into a run of operations on one ByteArray, repeats each on a plain model
// and compares the two after every step. The model changes only once the codec call has returned,
// and a thrown NetError puts back the copy taken before the step. Any other exception escapes and
// ends the run, as a failed CHECK does. Both objects live through the whole input, so later
// operations meet the state earlier ones left.
#define CHECK(c) \
    if (!(c)) std::abort()

namespace {

// Fresh, it has a buffer but nothing loaded, so it takes writes and refuses reads until a load
// sets reader.
struct Model {
    bool buffer = true;
    bool reader = false;
    Bytes content;
    std::uint64_t pos = 0;
    // Written at the cursor; a gap before it reads as zeros.
    void write(const Bytes& b) {
        // With 3 bytes and pos 5, writing 2 bytes resizes to 7, leaves bytes 3 and 4 zero and
        // fills 5 and 6. A write inside the content overwrites and keeps the size.
        if (pos + b.size() > content.size()) content.resize(pos + b.size());
        std::copy(b.begin(), b.end(), content.begin() + std::ptrdiff_t(pos));
        pos += b.size();
    }
    bool canRead(std::uint64_t n) const {
        // pos may lie past the end, so it is compared first: size 5 minus pos 7 would wrap to a
        // huge unsigned count.
        return reader && pos <= content.size() && content.size() - pos >= n;
    }
};

Bytes le(std::uint64_t v, int n) {
    Bytes b;
    // Lowest byte first: 0x0102 with n = 2 gives 02 01.
    for (int i = 0; i < n; ++i) b.push_back(std::uint8_t(v >> (8 * i)));
    return b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    ByteArray a;
    Model m;
    while (in.remaining_bytes() > 0) {
        int op = in.ConsumeIntegralInRange(0, 17);
        bool threw = false;
        Model before = m;
        try {
            switch (op) {
                case 0: {
                    Bytes b = in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange(0, 64));
                    int start = in.ConsumeIntegralInRange(-2, 70);
                    a.loadBytes(b, start);
                    if (!b.empty()) {
                        // The iterator is valid only for a start from 0 to b.size(), so this
                        // relies on loadBytes throwing for the rest. With 5 bytes and start 3, two
                        // bytes land at the current cursor, which then returns to 0.
                        m.write(Bytes(b.begin() + start, b.end()));
                        m.pos = 0;
                        m.reader = true;
                    }
                    break;
                }
                case 1: {
                    auto v = in.ConsumeIntegral<std::uint8_t>();
                    a.writeByte(v);
                    m.write({v});
                    break;
                }
                case 2: {
                    auto v = in.ConsumeIntegral<std::int16_t>();
                    a.writeShort(v);
                    m.write(le(std::uint16_t(v), 2));
                    break;
                }
                case 3: {
                    auto v = in.ConsumeIntegral<std::int32_t>();
                    a.writeInt(v);
                    m.write(le(std::uint32_t(v), 4));
                    break;
                }
                case 4: {
                    double v = in.ConsumeFloatingPoint<double>();
                    a.writeNumber(v);
                    // The cast is defined only for values that fit 64 bits, so it must come after
                    // writeNumber has had its chance to throw. -1.5 becomes -1, eight 0xFF bytes.
                    m.write(le(std::uint64_t(std::int64_t(std::trunc(v))), 8));
                    break;
                }
                case 5: {
                    std::string s = in.ConsumeRandomLengthString(80);
                    a.writeString(s);
                    std::string text = engine::utf8::sanitize(s);
                    Bytes b = le(text.size(), 2);
                    b.insert(b.end(), text.begin(), text.end());
                    m.write(b);
                    break;
                }
                case 6:
                    a.readByte();
                    m.pos += 1;
                    break;
                case 7:
                    a.readUShort();
                    m.pos += 2;
                    break;
                case 8:
                    a.readInt();
                    m.pos += 4;
                    break;
                case 9:
                    a.readNumber();
                    m.pos += 8;
                    break;
                case 10:
                case 11: {
                    std::uint64_t at = m.pos;
                    std::string s = op == 10 ? a.readString() : a.readIntString();
                    CHECK(engine::utf8::valid(s));
                    CHECK(a.getPosition() >= std::uint32_t(at + (op == 10 ? 2 : 4)));
                    // The model does not work out the text's length; it adopts the codec's cursor
                    // once that has passed at least the 2 or 4 byte prefix.
                    m.pos = a.getPosition();
                    break;
                }
                case 12: {
                    std::int64_t p = in.ConsumeIntegralInRange<std::int64_t>(-3, 100);
                    a.setPosition(p);
                    // A position past the content is kept, and a later write fills the gap.
                    m.pos = std::uint64_t(p);
                    break;
                }
                case 13:
                    a.init();
                    m = Model{};
                    break;
                case 14:
                    a.reSet();
                    m = Model{};
                    m.buffer = false;
                    break;
                case 15:
                    CHECK(a.getSendBytes() == m.content);
                    break;
                case 16:
                    CHECK(a.getPosition() == std::uint32_t(m.pos));
                    break;
                case 17:
                    a.readBoolean();
                    m.pos += 1;
                    break;
            }
        } catch (const NetError&) {
            threw = true;
        }
        if (threw) m = before;  // a failed operation changes nothing
        if (!m.buffer) {
            CHECK(a.getLength() == 0);
            continue;
        }
        CHECK(a.getLength() == std::int64_t(m.content.size()));
        CHECK(a.getPosition() == std::uint32_t(m.pos));
        // Reads fail exactly when the model says they must.
        if (threw && op >= 6 && op <= 9) {
            static const int width[] = {1, 2, 4, 8};
            // op - 6 picks the width: a readInt (op 8) that threw with 4 bytes left aborts here.
            CHECK(!before.canRead(std::uint64_t(width[op - 6])));
        }
    }
    return 0;
}
