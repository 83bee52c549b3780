// Text drawn from the vertices through the atlas, in software: the glyphs show, in their
// colours. Each test leaves its picture beside the test binary.
#include "tests/engine/text/text_fixture.h"

namespace {

using namespace text_test;

TEST(TextRender, UnpackingMessageDrawsEveryGlyph) {
    const std::string text = "正在解包文件";
    auto s = settings(defaultFont(), 256, 64);
    s.fontSize = 32;
    s.color = {0, 0, 0, 255};
    s.alignment = Alignment::MiddleCenter;
    LayoutGenerator g;
    g.generate(text, s);
    auto picture = draw(g.vertices(), defaultFont()->atlas(), 256, 64);
    picture.save("unpacking.png");
    // The text has no markup, so character i is simply the i-th of six glyphs.
    for (int i = 0; i < 6; ++i) {
        Quad q = quad(g, i);
        const int area = int(q.width() * q.height());
        // Positions have y up: vertex 3 gives the lower edge and vertex 0 the upper one, the order
        // ink() expects. More than a sixth of the box must be inked, yet not all of it, which
        // rules out both missing glyphs and solid blocks.
        const int ink = picture.ink(int(q.v[0].x), int(q.v[3].y), int(q.v[1].x), int(q.v[0].y));
        EXPECT_GT(ink, area / 6) << "character " << i;
        EXPECT_LT(ink, area) << "character " << i;
    }
    // Nothing outside the text's quads.
    const Quad first = quad(g, 0), lastQ = quad(g, 5);
    // Stops short of the quad's own edge, because draw() rounds a quad outwards to whole pixels.
    // With a left edge at 32.4 it may paint column 32, and this looks at columns 0 to 30.
    EXPECT_EQ(picture.ink(0, 0, int(first.v[0].x) - 1, 64), 0);
    EXPECT_EQ(picture.ink(int(lastQ.v[1].x) + 1, 0, 256, 64), 0);
}

TEST(TextRender, ColourTagsColourTheirPixels) {
    const std::string text = "<color=#ff0000>红</color>黑<color=#0000ffff>蓝</color>";
    auto s = settings(defaultFont(), 128, 48);
    s.fontSize = 32;
    s.color = {0, 0, 0, 255};
    LayoutGenerator g;
    g.generate(text, s);
    auto picture = draw(g.vertices(), defaultFont()->atlas(), 128, 48);
    picture.save("colours.png");
    // The darkest pixel of each glyph has the glyph's colour.
    auto strongest = [&](int character) {
        Quad q = quad(g, character);
        const std::uint8_t* best = nullptr;
        // White sums to 765, so the first pixel looked at replaces this start value and sets the
        // pointer.
        int bestSum = 1000;
        for (int y = int(q.v[3].y); y < int(q.v[0].y); ++y)
            for (int x = int(q.v[0].x); x < int(q.v[1].x); ++x) {
                // Blending over white lowers the sum as coverage grows, so the smallest sum marks
                // the pixel with the most coverage.
                const auto* p = picture.at(x, y);
                if (p[0] + p[1] + p[2] < bestSum) bestSum = p[0] + p[1] + p[2], best = p;
            }
        return std::array<int, 3>{best[0], best[1], best[2]};
    };
    // Quads are indexed by character while find() returns bytes. Before the first glyph all is
    // ASCII, so both are 15; after it they part, since that glyph takes three bytes: the black one
    // is at byte 26 but character 24.
    const int red = int(text.find("红")), black = int(utf8::characterIndex(text, text.find("黑")));
    const int blue = int(utf8::characterIndex(text, text.find("蓝")));
    ASSERT_EQ(red, 15);
    // An exact match needs a pixel of full coverage, where nothing of the white background is left
    // in the blend.
    EXPECT_EQ(strongest(red), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(strongest(black), (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ(strongest(blue), (std::array<int, 3>{0, 0, 255}));
}

TEST(TextRender, SampleOfStylesAndWrapping) {
    const std::string text =
        "Loading 正在解包文件 <b>bold</b> <i>italic</i> <b><i>both</i></b> "
        "<color=#d02020>red</color> <size=30>big</size> AVAWAY 粗体<b>加粗</b> 斜体<i>倾斜</i>\n"
        "second line after a line break, wrapped at the area's width.";
    // The raw pointers stay valid because the fixture's functions keep each font in a static
    // shared pointer.
    for (auto* font : {defaultFont().get(), latinFont().get()}) {
        auto s = settings(font == defaultFont().get() ? defaultFont() : latinFont(), 320, 200);
        s.fontSize = 18;
        s.color = {20, 20, 20, 255};
        LayoutGenerator g;
        g.generate(text, s);
        EXPECT_GE(g.lineCount(), 4);
        // Texture coordinates refer to the atlas of the font that made the layout, so each picture
        // must be drawn from that same font's atlas.
        auto picture = draw(g.vertices(), font->atlas(), 320, 200);
        picture.save(font == defaultFont().get() ? "sample_default.png" : "sample_latin.png");
        EXPECT_GT(picture.ink(0, 0, 320, 200), 2000);
    }
}

}  // namespace
