/*
 * Tests decoding, length and the two index conversions of the UTF-8 helpers, which must agree on
 * what one character is. A valid sequence counts as one character, and each byte of a broken one
 * counts as a replacement character of its own. Byte and character positions are then mapped both
 * ways over characters of one, three and four bytes.
 */
#include <gtest/gtest.h>

#include "engine/text/utf8.h"

namespace {

using namespace engine::text;

struct DecodeCase {
    const char* name;
    std::string bytes;
    std::u32string chars;
};

TEST(Utf8, DecodesCodePointsAndCountsEachBrokenByteAsOneCharacter) {
    const char32_t R = utf8::kReplacement;
    // Some literals are split before "b" because b is a hex digit and would otherwise be read as
    // part of the escape. The bytes E0 80 AF show the rule for broken input: the sequence is
    // overlong, so it yields three replacements, not one.
    const DecodeCase cases[] = {
        {"ascii", "ab", U"ab"},
        {"chinese", "正在", U"正在"},
        {"outside the BMP is one character",
         "a\xF0\x9F\x98\x80"
         "b",
         U"a\U0001F600b"},
        {"stray continuation byte",
         "a\x80"
         "b",
         {U'a', R, U'b'}},
        {"truncated sequence at the end", "a\xE6\xAD", {U'a', R, R}},
        {"truncated sequence before ascii",
         "\xE6\xAD"
         "b",
         {R, R, U'b'}},
        {"overlong slash", "\xC0\xAF", {R, R}},
        {"overlong three bytes", "\xE0\x80\xAF", {R, R, R}},
        {"encoded surrogate", "\xED\xA0\x80", {R, R, R}},
        {"above U+10FFFF", "\xF4\x90\x80\x80", {R, R, R, R}},
        {"invalid lead", "\xFF", {R}},
    };
    for (const auto& c : cases) {
        std::vector<char32_t> out;
        utf8::decode(c.bytes, out);
        EXPECT_EQ(std::u32string(out.begin(), out.end()), c.chars) << c.name;
        EXPECT_EQ(utf8::length(c.bytes), c.chars.size()) << c.name;
    }
}

TEST(Utf8, MapsBytePositionsToCharacterIndicesAndBack) {
    const std::string s =
        "a正\xF0\x9F\x98\x80"
        "b";  // bytes: 1 + 3 + 4 + 1
    // An offset inside a character maps to the next one: byte 2 lies within the character at bytes
    // 1 to 3 and gives index 2, just as byte 4 does. Offsets past the end give the character
    // count.
    const std::pair<std::size_t, std::size_t> byteToChar[] = {{0, 0}, {1, 1}, {2, 2}, {4, 2},
                                                              {5, 3}, {8, 3}, {9, 4}, {100, 4}};
    for (auto [offset, index] : byteToChar)
        EXPECT_EQ(utf8::characterIndex(s, offset), index) << offset;
    // An index past the end gives the byte length, here 9.
    const std::pair<std::size_t, std::size_t> charToByte[] = {{0, 0}, {1, 1}, {2, 4},
                                                              {3, 8}, {4, 9}, {9, 9}};
    for (auto [index, offset] : charToByte) EXPECT_EQ(utf8::byteOffset(s, index), offset) << index;

    std::string back;
    for (char32_t c : std::u32string(U"a正\U0001F600b")) utf8::append(back, c);
    EXPECT_EQ(back, s);
}

}  // namespace
