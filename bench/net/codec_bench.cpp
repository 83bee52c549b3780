// The packet codec: one typical packet written and read, beside the same bytes packed and
// unpacked by hand (what no codec at all would cost).
#include <benchmark/benchmark.h>

#include <cstring>

#include "src/net/byte_array.h"

namespace {

using Korvane::socket::ByteArray;
using Korvane::socket::Bytes;

const std::string kText = "0123456789abcdef";  // 16 bytes

// The benchmark packet: a new ByteArray, five writes, getSendBytes.
Bytes packet() {
    // The field order is the packet's layout, and both decoders below read in the same order. The
    // number is too large for 32 bits but is still held exactly by a double.
    ByteArray a;
    a.writeShort(1001);
    a.writeInt(123456);
    a.writeString(kText);
    a.writeNumber(9876543210.0);
    a.writeBoolean(true);
    return a.getSendBytes();
}

void BM_ByteArrayEncode(benchmark::State& state) {
    for (auto _ : state) {
        Bytes out = packet();
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_ByteArrayEncode);

void BM_HandPackedEncode(benchmark::State& state) {
    for (auto _ : state) {
        // With the 16-byte text this is 2 + 4 + 2 + 16 + 8 + 1 = 33 bytes. The buffer is made anew
        // in each pass, as packet() also returns a new one.
        Bytes out(2 + 4 + 2 + kText.size() + 8 + 1);
        std::uint8_t* p = out.data();
        std::int16_t s = 1001;
        std::int32_t i = 123456;
        std::uint16_t n = std::uint16_t(kText.size());
        std::int64_t v = 9876543210;
        // Copying with memcpy keeps the unaligned offsets legal: the 32-bit field starts at byte
        // 2.
        std::memcpy(p, &s, 2);
        std::memcpy(p + 2, &i, 4);
        std::memcpy(p + 6, &n, 2);
        std::memcpy(p + 8, kText.data(), kText.size());
        std::memcpy(p + 8 + kText.size(), &v, 8);
        // The flag follows 8 bytes of leading fields, the text and the 8-byte number, so it lands
        // at index 32, the last byte.
        p[16 + kText.size()] = 1;
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_HandPackedEncode);

void BM_ByteArrayDecode(benchmark::State& state) {
    // Encoded once before the loop, so only reading is measured.
    const Bytes body = packet();
    for (auto _ : state) {
        ByteArray a;
        a.loadBytes(body);
        benchmark::DoNotOptimize(a.readShort());
        benchmark::DoNotOptimize(a.readInt());
        // Held in a named variable so that its buffer can be passed to DoNotOptimize, which keeps
        // the string's construction from being dropped.
        std::string s = a.readString();
        benchmark::DoNotOptimize(s.data());
        benchmark::DoNotOptimize(a.readNumber());
        benchmark::DoNotOptimize(a.readBoolean());
    }
}
BENCHMARK(BM_ByteArrayDecode);

void BM_HandPackedDecode(benchmark::State& state) {
    const Bytes body = packet();
    for (auto _ : state) {
        Bytes copy = body;  // the codec keeps its own copy too
        const std::uint8_t* p = copy.data();
        std::int16_t s;
        std::int32_t i;
        std::uint16_t n;
        std::int64_t v;
        std::memcpy(&s, p, 2);
        std::memcpy(&i, p + 2, 4);
        std::memcpy(&n, p + 6, 2);
        // The length just read places everything after it: with n = 16 the text fills bytes 8 to
        // 23, the number starts at 24 and the flag is at 32.
        std::string text(reinterpret_cast<const char*>(p + 8), n);
        std::memcpy(&v, p + 8 + n, 8);
        bool b = p[16 + n] != 0;
        benchmark::DoNotOptimize(s);
        benchmark::DoNotOptimize(i);
        benchmark::DoNotOptimize(text.data());
        benchmark::DoNotOptimize(v);
        benchmark::DoNotOptimize(b);
    }
}
BENCHMARK(BM_HandPackedDecode);

}  // namespace
