#include "engine/jni/utf16.h"

#include <gtest/gtest.h>

namespace {

using namespace std::string_literals;

TEST(Utf16, RoundTripsEveryKindOfCharacter) {
    for (std::string text : {""s, "ascii"s, "中文测试"s, "ünï"s, "😀 outside the BMP"s,
                             "nul\0inside"s, "\xF4\x8F\xBF\xBF"s /* U+10FFFF */}) {
        EXPECT_EQ(engine::utf16ToUtf8(engine::utf8ToUtf16(text)), text);
    }
    EXPECT_EQ(engine::utf8ToUtf16("中😀"), u"中😀");
}

TEST(Utf16, MalformedInputBecomesReplacementCharacters) {
    struct Case {
        std::string in;
        std::u16string out;
    } cases[] = {
        {"a\xFF"
         "b",
         u"a\uFFFDb"},                    // a byte that never leads
        {"\xC0\xAF", u"\uFFFD\uFFFD"},    // overlong '/': C0 never leads, AF never leads
        {"\xE0\x80\xAF", u"\uFFFD"},      // overlong three-byte form
        {"\xED\xA0\x80", u"\uFFFD"},      // an encoded surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD"},  // beyond U+10FFFF
        {"\xE4\xB8", u"\uFFFD"},          // cut short at the end
        {"\xE4\xB8"
         "a",
         u"\uFFFDa"},  // cut short by a character that survives
    };
    for (auto& c : cases) EXPECT_EQ(engine::utf8ToUtf16(c.in), c.out) << c.in;
    EXPECT_EQ(engine::utf16ToUtf8(u"x\xD800y"), "x\uFFFDy");  // lone high surrogate
    EXPECT_EQ(engine::utf16ToUtf8(u"\xDC00"), "\uFFFD");      // lone low surrogate
}

}  // namespace
