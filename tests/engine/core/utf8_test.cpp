// The one UTF-8 module: what the text layout counts, what files, responses, wire texts and the
// Java bridge turn malformed input into.
#include "engine/core/utf8.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace std::string_literals;
namespace utf8 = engine::utf8;

struct DecodeCase {
    const char* name;
    std::string bytes;
    std::u32string chars;
};

std::string encoded(const std::u32string& chars) {
    std::string s;
    for (char32_t c : chars) utf8::append(s, c);
    return s;
}

std::u16string utf16Of(const std::u32string& chars) {
    std::u16string s;
    for (char32_t c : chars) {
        if (c < 0x10000) {
            s.push_back(char16_t(c));
        } else {
            s.push_back(char16_t(0xD800 + ((c - 0x10000) >> 10)));
            s.push_back(char16_t(0xDC00 + ((c - 0x10000) & 0x3FF)));
        }
    }
    return s;
}

// One replacement for each maximal ill-formed subpart, on every road: decoding for the layout,
// sanitizing, and the conversion to UTF-16.
TEST(Utf8, EachMaximalIllFormedSubpartIsOneReplacement) {
    const char32_t R = utf8::kReplacement;
    const DecodeCase cases[] = {
        {"ascii", "plain ascii", U"plain ascii"},
        {"chinese", "中文 ok", U"中文 ok"},
        {"outside the BMP is one character", "a\xF0\x9F\x98\x80"s + "b", U"a\U0001F600b"},
        {"stray continuation byte", "a\x80"s + "b", {U'a', R, U'b'}},
        {"a byte that never leads", "a\xFF"s + "b", {U'a', R, U'b'}},
        {"two bytes that never lead", "\xFF\xFE", {R, R}},
        {"cut off at the end", "a\xE6\xAD", {U'a', R}},
        {"cut off before ascii", "\xE4\xB8"s + "x", {R, U'x'}},
        {"cut off by another lead", "\xE4\xB8\xE4\xB8\xAD", {R, U'中'}},
        {"private use and the last of the BMP", "\xEE\x80\x80\xEF\xBF\xBF", U"\uE000\uFFFF"},
        // C0 never leads; E0 80, ED A0 and F4 90 start no well-formed sequence, so each byte
        // stands alone.
        {"overlong slash", "\xC0\xAF", {R, R}},
        {"overlong three bytes", "\xE0\x80\xAF", {R, R, R}},
        {"encoded surrogate", "\xED\xA0\x80", {R, R, R}},
        {"above U+10FFFF", "\xF4\x90\x80\x80", {R, R, R, R}},
        {"highest code point", "\xF4\x8F\xBF\xBF", U"\U0010FFFF"},
    };
    for (const auto& c : cases) {
        std::vector<char32_t> out;
        utf8::decode(c.bytes, out);
        EXPECT_EQ(std::u32string(out.begin(), out.end()), c.chars) << c.name;
        EXPECT_EQ(utf8::length(c.bytes), c.chars.size()) << c.name;
        EXPECT_EQ(utf8::sanitize(c.bytes), encoded(c.chars)) << c.name;
        EXPECT_EQ(utf8::valid(c.bytes), c.chars.find(R) == std::u32string::npos) << c.name;
        EXPECT_EQ(utf8::toUtf16(c.bytes), utf16Of(c.chars)) << c.name;
    }
}

// Short texts take a word-at-a-time test: it must agree with the rule sequence by sequence on
// every text of up to 16 bytes built from the bytes where the rules change (every lead whose
// second byte is narrowed, each end of the continuation range), at every length and offset.
TEST(Utf8, ShortTextsAgreeWithTheRuleSequenceBySequence) {
    const unsigned char pool[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0,
                                  0xBF, 0xC0, 0xC1, 0xC2, 0xDF, 0xE0, 0xE1, 0xEC,
                                  0xED, 0xEE, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF};
    auto bySequence = [](std::string_view t) {
        for (std::size_t i = 0; i < t.size();) {
            const utf8::Sequence s = utf8::sequenceAt(t, i);
            if (!s.wellFormed) return false;
            i += s.length;
        }
        return true;
    };
    std::uint64_t seed = 7;
    auto next = [&seed] {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return unsigned(seed >> 33);
    };
    // Random texts of pool bytes (mostly malformed), then well-formed ones cut anywhere.
    std::string buffer(24, '\0');
    for (int k = 0; k < 300000; ++k) {
        const std::size_t n = next() % 17, at = next() % 8;
        for (std::size_t i = 0; i < n; ++i) buffer[at + i] = char(pool[next() % sizeof pool]);
        const std::string_view t(buffer.data() + at, n);
        ASSERT_EQ(utf8::valid(t), bySequence(t)) << testing::PrintToString(std::string(t));
    }
    const char32_t kinds[][2] = {
        {0, 0x80}, {0x80, 0x800}, {0x800, 0xD800}, {0xE000, 0x10000}, {0x10000, 0x110000}};
    for (int k = 0; k < 100000; ++k) {
        std::string t;
        while (t.size() < 16) {
            const auto& r = kinds[next() % 5];
            utf8::append(t, r[0] + next() % (r[1] - r[0]));
        }
        const std::string_view cut = std::string_view(t).substr(0, next() % 17);
        ASSERT_EQ(utf8::valid(cut), bySequence(cut)) << testing::PrintToString(std::string(cut));
    }
}

TEST(Utf8, MapsBytePositionsToCharacterIndicesAndBack) {
    const std::string s =
        "a正\xF0\x9F\x98\x80"
        "b";  // bytes: 1 + 3 + 4 + 1
    const std::pair<std::size_t, std::size_t> byteToChar[] = {{0, 0}, {1, 1}, {2, 2}, {4, 2},
                                                              {5, 3}, {8, 3}, {9, 4}, {100, 4}};
    for (auto [offset, index] : byteToChar)
        EXPECT_EQ(utf8::characterIndex(s, offset), index) << offset;
    const std::pair<std::size_t, std::size_t> charToByte[] = {{0, 0}, {1, 1}, {2, 4},
                                                              {3, 8}, {4, 9}, {9, 9}};
    for (auto [index, offset] : charToByte) EXPECT_EQ(utf8::byteOffset(s, index), offset) << index;

    std::string back;
    for (char32_t c : std::u32string(U"a正\U0001F600b")) utf8::append(back, c);
    EXPECT_EQ(back, s);
}

TEST(Utf16, RoundTripsEveryKindOfCharacterAndReplacesLoneSurrogates) {
    for (std::string text : {""s, "ascii"s, "中文测试"s, "ünï"s, "😀 outside the BMP"s,
                             "nul\0inside"s, "\xF4\x8F\xBF\xBF"s /* U+10FFFF */}) {
        EXPECT_EQ(utf8::fromUtf16(utf8::toUtf16(text)), text);
    }
    EXPECT_EQ(utf8::toUtf16("中😀"), u"中😀");
    EXPECT_EQ(utf8::fromUtf16(u"x\xD800y"), "x\uFFFDy");  // lone high surrogate
    EXPECT_EQ(utf8::fromUtf16(u"\xDC00"), "\uFFFD");      // lone low surrogate
}

}  // namespace
