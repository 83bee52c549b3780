// An arbitrary byte stream cut into frames in arbitrary splits, some bodies received in place:
// the frames must be exactly those a one-piece reading of the stream finds.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "src/net/frame_cutter.h"

using Korvane::socket::Bytes;
using Korvane::socket::FrameCutter;

// Aborting is how a failed check reaches the fuzzer, which then keeps the input that caused it.
#define CHECK(c) \
    if (!(c)) std::abort()

namespace {

struct Result {
    std::vector<Bytes> bodies;
    int headers = 0;
    bool broken = false;
};

// The plain reading: length, body, length, body, ...
Result reference(const Bytes& s) {
    Result r;
    std::size_t i = 0;
    while (i + 2 <= s.size()) {
        // The length is little-endian and signed: bytes 05 00 give 5, while 00 80 give 0x8000,
        // which becomes -32768 and marks the stream as broken.
        auto len = std::int16_t(std::uint16_t(s[i] | s[i + 1] << 8));
        i += 2;
        ++r.headers;
        if (len < 0) {
            r.broken = true;
            break;
        }
        // A body cut short by the end of the stream is not recorded, though its header has already
        // been counted.
        if (s.size() - i < std::size_t(len)) break;
        if (len > 0)
            r.bodies.emplace_back(s.begin() + std::ptrdiff_t(i),
                                  s.begin() + std::ptrdiff_t(i + std::size_t(len)));
        i += std::size_t(len);
    }
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    // If the data runs out here, splits may be empty, but then the stream is empty too and the
    // modulo by splits.size() below is not reached.
    std::vector<std::uint8_t> splits =
        in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange(1, 32));
    Bytes stream = in.ConsumeRemainingBytes<std::uint8_t>();
    Result want = reference(stream);

    FrameCutter c;
    Result got;
    auto onHeader = [&] { ++got.headers; };
    auto onBody = [&](Bytes&& b) {
        CHECK(!b.empty());
        got.bodies.push_back(std::move(b));
    };
    std::size_t at = 0, k = 0;
    while (at < stream.size() && !got.broken) {
        std::size_t piece = std::size_t(splits[k++ % splits.size()]);
        // A split of 0 becomes 1, so each pass makes progress.
        piece = std::min<std::size_t>(piece == 0 ? 1 : piece, stream.size() - at);
        // k has already moved on, so the next split byte picks the in-place path. Capping n keeps
        // the copy inside the current body.
        if (c.bodyRemaining() > 0 && (splits[k % splits.size()] & 1)) {
            std::size_t n = std::min(piece, c.bodyRemaining());
            std::memcpy(c.bodyTail(), stream.data() + at, n);
            c.bodyReceived(n, onBody);
            at += n;
        } else {
            got.broken =
                !c.feed(std::span<const std::uint8_t>(stream.data() + at, piece), onHeader, onBody);
            at += piece;
        }
    }
    CHECK(got.broken == want.broken);
    CHECK(got.headers == want.headers);
    CHECK(got.bodies == want.bodies);
    return 0;
}
