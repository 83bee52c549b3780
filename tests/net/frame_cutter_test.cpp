/*
 * Drives FrameCutter, which turns a byte stream into frames, each a two-byte little-endian signed
 * length followed by its body. The cutter keeps a partly read header or body between calls, so
 * cut() can feed one stream in different pieces and expect the same bodies. A body may also be
 * written straight into the cutter's buffer through bodyTail and confirmed with bodyReceived.
 */
#include "src/net/frame_cutter.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Korvane::socket::Bytes;
using Korvane::socket::FrameCutter;

struct Cut {
    std::vector<Bytes> bodies;
    int headers = 0;
    bool ok = true;
};

// Feeds `stream` in pieces of the given sizes (the last one repeats).
Cut cut(const Bytes& stream, std::vector<std::size_t> pieces) {
    FrameCutter c;
    Cut out;
    std::size_t at = 0, i = 0;
    while (at < stream.size() && out.ok) {
        // Pieces {1, 4, 1} over nine bytes give 1, 4, 1, 1, 1, 1. The list must not be empty, or
        // size() - 1 wraps.
        std::size_t n = std::min(pieces[std::min(i++, pieces.size() - 1)], stream.size() - at);
        out.ok = c.feed(
            std::span<const std::uint8_t>(stream.data() + at, n), [&] { ++out.headers; },
            [&](Bytes&& b) { out.bodies.push_back(std::move(b)); });
        at += n;
    }
    return out;
}

TEST(FrameCutter, CutsTheSameFramesWhateverTheSplit) {
    const Bytes stream = {0x02, 0x00, 0xAA, 0xBB, 0x00, 0x00, 0x01, 0x00, 0xCC};
    for (auto pieces : std::vector<std::vector<std::size_t>>{{9}, {1}, {2}, {3}, {1, 4, 1}, {5}}) {
        Cut c = cut(stream, pieces);
        ASSERT_TRUE(c.ok);
        EXPECT_EQ(c.headers, 3);  // the empty frame counts as a sign of life, delivers nothing
        ASSERT_EQ(c.bodies.size(), 2u);
        EXPECT_EQ(c.bodies[0], (Bytes{0xAA, 0xBB}));
        EXPECT_EQ(c.bodies[1], (Bytes{0xCC}));
    }
}

TEST(FrameCutter, ANegativeLengthBreaksTheStreamUntilReset) {
    FrameCutter c;
    int bodies = 0;
    auto none = [] {};
    auto count = [&](Bytes&&) { ++bodies; };
    // A good frame (07), then length -1, then a well-formed frame that must not be delivered, so
    // the count stays at 1.
    const Bytes bad = {0x01, 0x00, 0x07, 0xFF, 0xFF, 0x01, 0x00, 0x08};
    EXPECT_FALSE(c.feed(bad, none, count));
    EXPECT_EQ(bodies, 1);
    EXPECT_EQ(c.badLength(), -1);
    EXPECT_FALSE(c.feed(Bytes{0x01, 0x00, 0x09}, none, count));
    c.reset();
    EXPECT_TRUE(c.feed(Bytes{0x01, 0x00, 0x09}, none, count));
    EXPECT_EQ(bodies, 2);
}

TEST(FrameCutter, ABodyCanBeReceivedInPlace) {
    FrameCutter c;
    std::vector<Bytes> got;
    auto keep = [&](Bytes&& b) { got.push_back(std::move(b)); };
    ASSERT_TRUE(c.feed(
        Bytes{0x04, 0x00, 0x01}, [] {}, keep));
    ASSERT_EQ(c.bodyRemaining(), 3u);
    c.bodyTail()[0] = 2;
    c.bodyTail()[1] = 3;
    c.bodyReceived(2, keep);
    // One body byte came through feed and two in place, so three of the four are counted.
    EXPECT_EQ(c.readNum(), 3);
    c.bodyTail()[0] = 4;
    c.bodyReceived(1, keep);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], (Bytes{1, 2, 3, 4}));
    EXPECT_EQ(c.msgLen(), 0);
}

}  // namespace
