/*
 * Checks Encrypt, which recognises resource data by a marker and undoes an XOR over the start of
 * its payload. SetEncryptResKey fixes the marker, CheckNeedEncryptRes compares the first bytes
 * with it, and EncryptRes either hands back the very array it was given or parses the header after
 * the marker and returns the restored payload in a new array. The inputs are built by scrambled()
 * or spelled out byte by byte.
 */
#include "src/net/encrypt.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/net/byte_array.h"

namespace {

using Korvane::encrypt::Encrypt;
using Korvane::encrypt::HeaderError;
using Korvane::socket::ByteArray;
using Korvane::socket::Bytes;
using Korvane::socket::SharedBytes;

SharedBytes share(Bytes b) {
    return std::make_shared<Bytes>(std::move(b));
}

// marker + n + K + key + payload, with the first n payload bytes XORed with the key.
Bytes scrambled(const std::string& name, std::int32_t n, const Bytes& key, Bytes plain) {
    ByteArray a;
    a.writeString(name);
    a.writeInt(n);
    a.writeShort(std::int16_t(key.size()));
    Bytes out = a.getSendBytes();
    out.insert(out.end(), key.begin(), key.end());
    // A negative n skips the loop and an n past the payload stops at its end. The key may be empty
    // only when nothing is scrambled, since i % key.size() would otherwise divide by zero.
    for (std::int32_t i = 0; i < n && std::size_t(i) < plain.size(); ++i)
        plain[i] ^= key[i % key.size()];
    out.insert(out.end(), plain.begin(), plain.end());
    return out;
}

TEST(Encrypt, WithoutAMarkerNothingIsMarked) {
    Encrypt e;
    // Read as a header these zeros would be valid (n = 0, K = 0, two payload bytes), so it is the
    // unset marker that keeps them from being parsed.
    auto data = share({0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_FALSE(e.CheckNeedEncryptRes(data));
    EXPECT_EQ(e.EncryptRes(data), data);
    EXPECT_EQ(e.EncryptRes(nullptr), nullptr);
}

TEST(Encrypt, RecognisesOnlyTheWholeMarker) {
    Encrypt e;
    e.SetEncryptResKey("res");
    const Bytes marker = {3, 0, 'r', 'e', 's'};
    ASSERT_EQ(*e.marker(), marker);
    EXPECT_TRUE(e.CheckNeedEncryptRes(marker));
    EXPECT_FALSE(e.CheckNeedEncryptRes(Bytes(marker.begin(), marker.end() - 1)));  // shorter
    for (std::size_t i = 0; i < marker.size(); ++i) {
        Bytes other = marker;
        // Flipping one bit guarantees a different byte at each position, the length prefix
        // included; 'r' becomes 'R', so the case of the name counts too.
        other[i] ^= 0x20;
        auto data = share(other);
        EXPECT_FALSE(e.CheckNeedEncryptRes(data)) << "byte " << i;
        EXPECT_EQ(e.EncryptRes(data), data) << "byte " << i;  // the same array, untouched
        EXPECT_EQ(*data, other);
    }
    EXPECT_FALSE(e.CheckNeedEncryptRes(SharedBytes()));
}

TEST(Encrypt, RestoresThePayload) {
    struct Case {
        const char* name;
        std::int32_t n;
        Bytes key;
        Bytes plain;
    };
    const Case cases[] = {
        {"nothing scrambled", 0, {}, {1, 2, 3}},
        {"nothing scrambled, a key", 0, {9, 9}, {1, 2, 3}},
        {"key wraps, tail plain", 7, {0x10, 0x20, 0x30}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"all scrambled", 4, {0xFF}, {1, 2, 3, 4}},
        {"negative count scrambles nothing", -5, {1}, {1, 2}},
        {"empty payload", 0, {}, {}},
    };
    Encrypt e;
    e.SetEncryptResKey("k");
    for (auto& c : cases) {
        auto data = share(scrambled("k", c.n, c.key, c.plain));
        auto out = e.EncryptRes(data);
        ASSERT_NE(out, nullptr) << c.name;
        EXPECT_NE(out, data) << c.name;
        EXPECT_EQ(*out, c.plain) << c.name;
    }
    // The key's order exactly: 0, 1, 2, 0, 1, 2, 0.
    auto data = share(scrambled("k", 7, {1, 2, 4}, Bytes(9, 0)));
    EXPECT_EQ(*e.EncryptRes(data), Bytes(9, 0));
    // The input must still be scrambled after the call: zero XOR key leaves the key itself, and n
    // = 7 stops before the last two bytes.
    Bytes raw = *data;
    EXPECT_EQ(Bytes(raw.end() - 9, raw.end()), (Bytes{1, 2, 4, 1, 2, 4, 1, 0, 0}));
}

TEST(Encrypt, MalformedHeadersFailAndTheMarkerStays) {
    struct Case {
        const char* name;
        Bytes data;
    };
    const Bytes m = {1, 0, 'k'};
    auto with = [&](Bytes tail) {
        Bytes b = m;
        b.insert(b.end(), tail.begin(), tail.end());
        return b;
    };
    const Case cases[] = {
        {"ends right after the marker", m},
        {"ends inside n", with({1, 0})},
        {"ends inside K", with({0, 0, 0, 0, 1})},
        {"negative K", with({0, 0, 0, 0, 0xFF, 0xFF})},
        {"key past the end", with({0, 0, 0, 0, 3, 0, 1, 2})},
        {"n larger than the payload", with({3, 0, 0, 0, 1, 0, 7, 1, 2})},
        {"n positive with no key", with({1, 0, 0, 0, 0, 0, 5})},
    };
    Encrypt e;
    e.SetEncryptResKey("k");
    for (auto& c : cases) {
        EXPECT_THROW(e.EncryptRes(share(c.data)), HeaderError) << c.name;
        EXPECT_EQ(*e.marker(), m) << c.name;
    }
    // After the failures the same object still decodes: 3 XOR 3 is stored as 0 and comes back as
    // 3.
    EXPECT_EQ(*e.EncryptRes(share(scrambled("k", 1, {3}, {3}))), Bytes{3});
}

TEST(Encrypt, NullAndEmptyNames) {
    Encrypt e;
    e.SetEncryptResKey(std::nullopt);  // empty marker: every input counts as marked
    EXPECT_TRUE(e.CheckNeedEncryptRes(Bytes{}));
    // n = 2, K = 1, key 0F: A0 and B0 become AF and BF, while C0 lies past n and stays.
    Bytes headerAtZero = {2, 0, 0, 0, 1, 0, 0x0F, 0xA0, 0xB0, 0xC0};
    EXPECT_EQ(*e.EncryptRes(share(headerAtZero)), (Bytes{0xAF, 0xBF, 0xC0}));
    EXPECT_THROW(e.EncryptRes(share(Bytes{})), HeaderError);

    e.SetEncryptResKey("");  // replaces it: the 2-byte marker 00 00
    EXPECT_EQ(*e.marker(), (Bytes{0, 0}));
    EXPECT_FALSE(e.CheckNeedEncryptRes(Bytes{0}));
    EXPECT_TRUE(e.CheckNeedEncryptRes(Bytes{0, 0, 7}));
}

}  // namespace
