#include "tests/engine/text/text_fixture.h"

namespace {

using namespace text_test;

// Whether `text` at `size` fits the area as best fit means it: every line shown, no word
// broken inside.
bool fitsAt(const std::string& text, TextSettings s, int size) {
    LayoutGenerator g;
    s.fontSize = size;
    s.bestFit = false;
    const float height = g.preferredHeight(text, s);
    if (height > s.area.y * s.scaleFactor + 0.01f) return false;
    // A word broken inside shows as a line that starts with no space or ideograph before it.
    g.generate(text, s);
    for (const auto& l : g.lines()) {
        std::size_t i = std::size_t(l.firstCharacter);
        if (i == 0) continue;
        char before = text[utf8::byteOffset(text, i - 1)];
        if (before != ' ' && before != '\n') return false;
    }
    return true;
}

TEST(TextBestFit, PicksTheLargestSizeThatFitsBetweenMinAndMax) {
    struct Case {
        const char* name;
        std::string text;
        float width, height;
        int expectAtLeast, expectAtMost;
    };
    const Case cases[] = {
        {"everything fits at max", "Hi", 400, 400, 40, 40},
        {"nothing fits: min", "a very long text that cannot fit anywhere", 20, 5, 10, 10},
        {"a paragraph shrinks", "the quick brown fox jumps over the lazy dog again and again", 200,
         80, 11, 39},
        {"one word in a narrow box is not broken", "Loading", 60, 200, 11, 39},
    };
    for (const auto& c : cases) {
        auto s = settings(defaultFont(), c.width, c.height);
        s.bestFit = true;
        s.bestFitMinSize = 10;
        s.bestFitMaxSize = 40;
        LayoutGenerator g;
        g.generate(c.text, s);
        const int used = g.fontSizeUsed();
        EXPECT_GE(used, c.expectAtLeast) << c.name;
        EXPECT_LE(used, c.expectAtMost) << c.name;
        if (used > s.bestFitMinSize) {
            EXPECT_TRUE(fitsAt(c.text, s, used)) << c.name;
        }
        if (used < s.bestFitMaxSize) {
            EXPECT_FALSE(fitsAt(c.text, s, used + 1)) << c.name;
        }

        // The settings for the area carry the chosen size.
        auto fitted = g.fittedSettings(c.text, s, {c.width, c.height});
        EXPECT_EQ(fitted.fontSize, used) << c.name;
        EXPECT_FALSE(fitted.bestFit);
    }
}

TEST(TextPreferredSize, WidestLineUnwrappedAndHeightOfTheWrappedLines) {
    LayoutGenerator g;
    auto s = settings(defaultFont(), 0, 0);  // an area of no height truncates nothing here
    const float ab = g.preferredWidth("ab", s), abcd = g.preferredWidth("abcd", s);
    EXPECT_GT(abcd, ab);
    EXPECT_FLOAT_EQ(g.preferredWidth("ab\nabcd\nab", s), abcd);
    EXPECT_FLOAT_EQ(g.preferredWidth("abcd   ", s), abcd) << "trailing spaces take no width";
    EXPECT_FLOAT_EQ(g.preferredWidth("<b></b><color=red>ab</color>", s), ab);
    EXPECT_FLOAT_EQ(g.preferredWidth("", s), 0);

    s.area = {100, 0};
    g.generate("x", s);  // truncated entirely: no lines
    EXPECT_EQ(g.lineCount(), 0);
    s.verticalOverflow = VerticalOverflow::Overflow;
    g.generate("x", s);
    const float line = g.lines()[0].height;
    s.verticalOverflow = VerticalOverflow::Truncate;
    EXPECT_FLOAT_EQ(g.preferredHeight("x", s), line);
    EXPECT_FLOAT_EQ(g.preferredHeight("x\ny\nz", s), 3 * line);

    // Wrapped at the area's width; not wrapped with overflow.
    const std::string words = "one two three four five six seven";
    s.area = {g.preferredWidth("one two", s), 0};
    const float wrapped = g.preferredHeight(words, s);
    EXPECT_GE(wrapped, 4 * line);
    EXPECT_GT(g.preferredWidth(words, s), s.area.x) << "width ignores wrapping";
    s.horizontalOverflow = HorizontalOverflow::Overflow;
    EXPECT_FLOAT_EQ(g.preferredHeight(words, s), line);

    // Pixels: the scale factor scales both.
    s.scaleFactor = 2;
    EXPECT_NEAR(g.preferredWidth("abcd", s), 2 * abcd, 2);
}

}  // namespace
