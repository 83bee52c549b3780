// The contract the link widgets index by: four vertices per character of the laid-out string,
// markup included, in string order, then one trailing quad; nothing for what truncation cuts.
#include "tests/engine/text/text_fixture.h"

namespace {

using namespace text_test;

TEST(TextVertices, FourPerCharacterMarkupIncludedThenTheTrailingQuad) {
    const std::pair<const char*, int> cases[] = {
        {"Sword", 5},
        {"Get <color=#00ff00>Sword</color> now", 36},
        {"a b\nc", 5},
        {"正在解包文件", 6},
        {"a\xF0\x9F\x98\x80"
         "b",
         3},  // outside the BMP: one character
        {"a\xFF"
         "b",
         3},  // a broken byte: one character
        {"<b>never closed", 15},
        {"\n", 1},
    };
    LayoutGenerator g;
    for (auto [text, n] : cases) {
        ASSERT_TRUE(g.generate(text, settings(defaultFont())));
        EXPECT_EQ(g.vertexCount(), 4 * n + 4) << text;
        EXPECT_EQ(g.visibleCharacterCount(), n) << text;
        EXPECT_TRUE(quad(g, n).empty()) << text << ": the trailing quad draws nothing";
    }
    // The link widgets texture their underlines with these glyphs' quads.
    for (const char* stroke : {"__", "\u2014"}) {
        g.generate(stroke, settings(defaultFont()));
        EXPECT_FALSE(quad(g, 0).empty()) << stroke;
    }
    g.generate("", settings(defaultFont()));
    EXPECT_EQ(g.vertexCount(), 0);
    EXPECT_EQ(g.lineCount(), 0);
}

TEST(TextVertices, MarkupGivesZeroSizeQuadsAtThePenAndGlyphsComeInStringOrder) {
    const std::string text = "Get <color=#00ff00>Sword</color> now";
    LayoutGenerator g;
    g.generate(text, settings(defaultFont()));
    const auto s = utf8::length(text);
    float lastLeft = -1e9f;
    for (int i = 0; i < int(s); ++i) {
        Quad q = quad(g, i);
        bool markup = (i >= 4 && i < 19) || (i >= 24 && i < 32);
        bool space = text[std::size_t(i)] == ' ';
        if (markup || space) {
            EXPECT_TRUE(q.empty()) << i;
            // At the pen: on the baseline, where the next character starts.
            EXPECT_EQ(q.v[0].y, g.characters()[std::size_t(i)].pen.y) << i;
            EXPECT_EQ(q.v[0].x, g.characters()[std::size_t(i)].pen.x) << i;
        } else {
            EXPECT_GT(q.width(), 0) << i;
            EXPECT_GT(q.height(), 0) << i;
            // Corner order: top-left, top-right, bottom-right, bottom-left.
            EXPECT_EQ(q.v[0].y, q.v[1].y);
            EXPECT_EQ(q.v[2].y, q.v[3].y);
            EXPECT_EQ(q.v[0].x, q.v[3].x);
            EXPECT_EQ(q.v[1].x, q.v[2].x);
            EXPECT_LT(q.v[0].u, q.v[1].u);
            EXPECT_LT(q.v[0].v, q.v[3].v);
            EXPECT_GE(q.v[0].x, lastLeft) << i;
            lastLeft = q.v[0].x;
        }
    }
}

TEST(TextVertices, ColourTagsColourTheirCharactersVertices) {
    const std::string text =
        "a<color=#ff000080>b</color><color=lime>c<color=#0000ff>d</color>e</color>f";
    auto s = settings(defaultFont());
    s.color = {10, 20, 30, 255};
    LayoutGenerator g;
    g.generate(text, s);
    // The letters outside the tags, in order.
    std::vector<int> letters;
    for (int i = 0, inTag = 0; i < int(text.size()); ++i) {
        if (text[std::size_t(i)] == '<') inTag = 1;
        if (!inTag) letters.push_back(i);
        if (text[std::size_t(i)] == '>') inTag = 0;
    }
    ASSERT_EQ(letters.size(), 6u);
    auto colourOf = [&](char c) { return quad(g, letters[std::size_t(c - 'a')]); };
    const std::pair<char, Rgba8> cases[] = {
        {'a', {10, 20, 30, 255}}, {'b', {255, 0, 0, 128}}, {'c', {0, 255, 0, 255}},
        {'d', {0, 0, 255, 255}},  {'e', {0, 255, 0, 255}}, {'f', {10, 20, 30, 255}},
    };
    for (auto [c, colour] : cases)
        for (int k = 0; k < 4; ++k) EXPECT_EQ(colourOf(c).v[k].color, colour) << c;
    // Off, the tags are text in the settings' colour.
    s.richText = false;
    g.generate(text, s);
    EXPECT_EQ(g.visibleCharacterCount(), int(text.size()));
    for (const auto& v : g.vertices()) EXPECT_EQ(v.color, s.color);
}

TEST(TextVertices, QuadTagReservesItsBoxAsTheQuadOfItsFirstCharacter) {
    struct Case {
        const char* text;
        float scale, boxWidth, boxHeight;
    };
    const Case cases[] = {
        {"<quad name=gold size=24 width=1.5/>x", 1, 36, 24},
        {"<quad name=gold size=24 width=1.5/>x", 2, 72, 48},
        {"<quad name=coin size=50% width=2/>x", 1, 20, 10},  // half the font size of 20
        {"<size=40><quad name=coin size=50% width=1/>x</size>", 1, 20, 20},
    };
    for (const auto& c : cases) {
        auto s = settings(defaultFont());
        s.scaleFactor = c.scale;
        LayoutGenerator g;
        g.generate(c.text, s);
        const std::string text = c.text;
        const int box = int(text.find("<quad"));
        const int x = int(text.find("x"));
        Quad q = quad(g, box);
        EXPECT_FLOAT_EQ(q.width(), c.boxWidth) << c.text;
        EXPECT_FLOAT_EQ(q.height(), c.boxHeight) << c.text;
        // Vertex 3, bottom-left, stands on the baseline at the pen.
        const auto& cursor = g.characters()[std::size_t(box)].pen;
        EXPECT_EQ(q.v[kVertexBottomLeft].x, cursor.x) << c.text;
        EXPECT_EQ(q.v[kVertexBottomLeft].y, cursor.y) << c.text;
        // The rest of the tag: zero-size after the box; the next character past it.
        for (int i = box + 1; i < x; ++i) EXPECT_TRUE(quad(g, i).empty()) << c.text << " " << i;
        EXPECT_GE(g.characters()[std::size_t(x)].pen.x, cursor.x + c.boxWidth) << c.text;
        // Its texture coordinates sample the blank texel: the box itself draws nothing.
        EXPECT_EQ(g.vertices()[std::size_t(4 * box)].u, g.vertices()[std::size_t(4 * box + 2)].u);
    }
}

TEST(TextVertices, TruncationDropsTheVerticesOfLinesThatDoNotFit) {
    LayoutGenerator g;
    auto s = settings(defaultFont());
    g.generate("a", s);
    const float pitch = g.lines()[0].height;
    struct Case {
        float heightInLines;
        VerticalOverflow mode;
        int lines, characters;
    };
    // "a\nb\nc": three lines of two, two and one characters.
    const Case cases[] = {
        {3.0f, VerticalOverflow::Truncate, 3, 5}, {2.5f, VerticalOverflow::Truncate, 2, 4},
        {1.0f, VerticalOverflow::Truncate, 1, 2}, {0.9f, VerticalOverflow::Truncate, 0, 0},
        {0.5f, VerticalOverflow::Overflow, 3, 5},
    };
    for (const auto& c : cases) {
        s.area = {200, pitch * c.heightInLines};
        s.verticalOverflow = c.mode;
        g.generate("a\nb\nc", s);
        EXPECT_EQ(g.lineCount(), c.lines) << c.heightInLines;
        EXPECT_EQ(g.visibleCharacterCount(), c.characters) << c.heightInLines;
        EXPECT_EQ(g.vertexCount(), c.characters == 0 ? 0 : 4 * c.characters + 4) << c.heightInLines;
    }
}

TEST(TextVertices, SettingsChangeTheKeptResult) {
    LayoutGenerator g;
    auto s = settings(defaultFont());
    g.generate("kept", s);
    auto copy = g.vertices();
    s.color = {1, 2, 3, 4};
    g.generate("kept", s);
    EXPECT_EQ(g.vertices()[0].color, (Rgba8{1, 2, 3, 4}));
    EXPECT_EQ(g.vertices()[0].x, copy[0].x);
    // Absurd areas lay out without overflowing anything.
    s.area = {1e30f, 1e30f};
    s.alignment = Alignment::BottomRight;
    EXPECT_TRUE(g.generate("far", s));
    EXPECT_EQ(g.vertexCount(), 16);
    EXPECT_FALSE(g.generate("kept", TextSettings{}));
    EXPECT_EQ(g.vertexCount(), 0);
}

}  // namespace
