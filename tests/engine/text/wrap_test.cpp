/*
 * These tests lay text out with a LayoutGenerator and compare where its lines begin, what they
 * hold and where they sit in the area. A settings object carries font, area, alignment, pivot,
 * overflow and line spacing. Each generate call takes text and settings, and the checks then read
 * that layout back from the generator's lines and characters. One generator serves several layouts
 * in a row, so a result must be read before the next generate call. Expected widths are measured
 * with the same font and settings instead of being written as numbers.
 */
#include "tests/engine/text/text_fixture.h"

namespace {

using namespace text_test;

struct WrapCase {
    const char* name;
    std::string text;
    // Giving the width as sample text keeps a case true for whatever advances the font has.
    std::string widthOf;  // the area is as wide as this laid out on one line
    std::vector<std::string> lines;
};

TEST(TextWrap, BreaksLatinAtSpacesChineseAnywhereAndAlwaysAtLineBreaks) {
    // The pieces of every case join back into its text: a break drops no space, line break or
    // markup. With "hello world" in the width of "hello wor", the second word does not fit, so the
    // line ends after the space and reads "hello ".
    const WrapCase cases[] = {
        {"fits", "hello world", "hello world", {"hello world"}},
        {"at the space", "hello world", "hello wor", {"hello ", "world"}},
        {"spaces hang at the line's end", "aa    bb", "bb", {"aa    ", "bb"}},
        {"long word breaks inside", "abcdefghij", "abcd", {"abcd", "efgh", "ij"}},
        {"long word after a short one", "a abcdefgh", "abcd", {"a ", "abcd", "efgh"}},
        {"chinese between any two", "正在解包文件", "正在解", {"正在解", "包文件"}},
        {"chinese punctuation", "你好，世界", "你好，", {"你好，", "世界"}},
        {"mixed: latin word stays whole", "abc中文abc", "abc中", {"abc中", "文abc"}},
        {"mixed: space before latin", "下载 file", "下载 fi", {"下载 ", "file"}},
        {"line break", "ab\ncd", "abcdef", {"ab\n", "cd"}},
        {"final line break opens a line", "ab\n", "abcdef", {"ab\n", ""}},
        {"empty lines", "\n\n", "abcdef", {"\n", "\n", ""}},
        {"line break and wrap", "aaa bbb\nccc", "bbb", {"aaa ", "bbb\n", "ccc"}},
        {"markup travels with its word", "one <b>two</b>", "one tw", {"one ", "<b>two</b>"}},
        {"markup is no width",
         "<color=red>hello</color> world",
         "world",
         {"<color=red>hello</color> ", "world"}},
    };
    LayoutGenerator g;
    for (const auto& c : cases) {
        auto s = settings(defaultFont());
        // In the case "fits" the sample is the text itself, so a line exactly as wide as the area
        // must not wrap.
        const float width = g.preferredWidth(c.widthOf, s);
        s.area = {width, 1000};
        g.generate(c.text, s);
        EXPECT_EQ(lineTexts(g, c.text), c.lines) << c.name;
    }
}

TEST(TextWrap, OverflowKeepsOneLineUntilALineBreak) {
    // Ten units are far too narrow for the sentence, so wrapping would show at once if overflow
    // did not turn it off.
    auto s = settings(defaultFont(), 10, 1000);
    s.horizontalOverflow = HorizontalOverflow::Overflow;
    LayoutGenerator g;
    g.generate("hello world 正在解包\nnext", s);
    EXPECT_EQ(lineTexts(g, "hello world 正在解包\nnext"),
              (std::vector<std::string>{"hello world 正在解包\n", "next"}));
}

TEST(TextWrap, LinesStackDownwardsByTheirHeightTimesTheLineSpacing) {
    LayoutGenerator g;
    auto s = settings(defaultFont(), 500, 500);
    // Height of the first line at spacing 1. It outlives the loop's first turn, so 1 has to stay
    // the first spacing tried.
    float single = 0;
    for (float spacing : {1.0f, 1.5f}) {
        s.lineSpacing = spacing;
        g.generate("a\nb\n<size=40>c</size>", s);
        ASSERT_EQ(g.lineCount(), 3);
        const auto l = g.lines();
        // Positions count upwards, so the first line's top is the area's height, 500, and each
        // later top is smaller.
        EXPECT_FLOAT_EQ(l[0].top, 500);
        EXPECT_FLOAT_EQ(l[1].top, l[0].top - l[0].height);
        EXPECT_FLOAT_EQ(l[2].top, l[1].top - l[1].height);
        // Line breaks count as characters: "a\n" takes 0 and 1, so line two starts at 2, and after
        // "b\n" line three starts at 4.
        EXPECT_EQ(l[1].firstCharacter, 2);
        EXPECT_EQ(l[2].firstCharacter, 4);
        EXPECT_GT(l[2].height, 1.8f * l[1].height) << "the line of the larger size is higher";
        if (spacing == 1) single = l[0].height;
        EXPECT_FLOAT_EQ(l[0].height, single * spacing);
    }
}

TEST(TextWrap, AlignmentPlacesEachLineAndTheBlockInTheArea) {
    // Area 200 x 100 with its pivot at the lower-left, so positions are area coordinates.
    LayoutGenerator g;
    auto s = settings(defaultFont(), 200, 100);
    const std::string text = "ab\nabcd";
    const float wide = g.preferredWidth("abcd", s), narrow = g.preferredWidth("ab", s);
    g.generate(text, s);
    // Both lines have one size and so one height, which makes the block twice the first line's.
    const float block = g.lines()[0].height * 2;
    struct Case {
        Alignment alignment;
        float firstX, secondX, top;  // pen at each line's start; the first line's top
    };
    const Case cases[] = {
        {Alignment::TopLeft, 0, 0, 100},
        {Alignment::TopCenter, std::floor((200 - narrow) / 2), std::floor((200 - wide) / 2), 100},
        {Alignment::TopRight, 200 - narrow, 200 - wide, 100},
        {Alignment::MiddleLeft, 0, 0, 100 - std::floor((100 - block) / 2)},
        {Alignment::MiddleCenter, std::floor((200 - narrow) / 2), std::floor((200 - wide) / 2),
         100 - std::floor((100 - block) / 2)},
        {Alignment::MiddleRight, 200 - narrow, 200 - wide, 100 - std::floor((100 - block) / 2)},
        {Alignment::BottomLeft, 0, 0, block},
        {Alignment::BottomCenter, std::floor((200 - narrow) / 2), std::floor((200 - wide) / 2),
         block},
        {Alignment::BottomRight, 200 - narrow, 200 - wide, block},
    };
    for (const auto& c : cases) {
        s.alignment = c.alignment;
        g.generate(text, s);
        EXPECT_FLOAT_EQ(g.characters()[0].pen.x, c.firstX) << int(c.alignment);
        // Character 3 opens the second line, since "ab\n" takes 0 to 2.
        EXPECT_FLOAT_EQ(g.characters()[3].pen.x, c.secondX) << int(c.alignment);
        EXPECT_NEAR(g.lines()[0].top, c.top, 0.5f) << int(c.alignment);
    }
    // The pivot moves the origin: centre pivot, centred text straddles x = 0.
    s.alignment = Alignment::MiddleCenter;
    s.pivot = {0.5f, 0.5f};
    g.generate("abcd", s);
    // With the pivot in the middle of a 200 wide area, its left edge lies at -0.5 * 200 = -100,
    // and the centring offset is added to that.
    EXPECT_FLOAT_EQ(g.characters()[0].pen.x, -100 + std::floor((200 - wide) / 2));
}

}  // namespace
