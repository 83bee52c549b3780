// The atlas grows and starts over as glyphs come; every rebuild is announced, and a text laid
// out again afterwards samples exactly its glyphs.
#include "tests/engine/text/text_fixture.h"

namespace {

using namespace text_test;

// Every drawn glyph quad of `text` samples the atlas texels that hold the glyph's bitmap.
void expectCurrentGlyphs(Font& font, const LayoutGenerator& g, const std::string& text, int px) {
    std::vector<char32_t> cps;
    utf8::decode(text, cps);
    const auto& atlas = font.atlas();
    int checked = 0;
    for (int i = 0; i < g.visibleCharacterCount(); ++i) {
        Quad q = quad(g, i);
        if (q.empty()) continue;
        int w = 0, h = 0;
        auto bitmap = font.render(font.glyph(cps[std::size_t(i)], FontStyle::Normal, px), w, h);
        ASSERT_EQ(int(q.width()), w) << i;
        ASSERT_EQ(int(q.height()), h) << i;
        const int ax = int(std::lround(q.v[0].u * float(atlas.width())));
        const int ay = int(std::lround(q.v[0].v * float(atlas.height())));
        ASSERT_LE(ax + w, atlas.width());
        ASSERT_LE(ay + h, atlas.height());
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                ASSERT_EQ(atlas.pixel(ax + x, ay + y), bitmap[std::size_t(y * w + x)])
                    << "character " << i << " at " << x << "," << y;
        ++checked;
    }
    EXPECT_GT(checked, 0);
}

std::string chineseRun(std::size_t from, std::size_t count) {
    std::string s;
    for (std::size_t i = 0; i < count; ++i) utf8::append(s, char32_t(0x4E00 + from + i));
    return s;
}

TEST(TextAtlas, GrowsWhenFullAnnouncesTheRebuildAndRelaidTextSamplesItsGlyphs) {
    auto font = Font::defaultFont();
    font->setAtlasLimits(64, 1024);
    auto& atlas = font->atlas();
    int rebuilds = 0;
    auto sub = atlas.onRebuild([&] { ++rebuilds; });
    atlas.takeUpdate();

    auto s = settings(font);
    LayoutGenerator a;
    a.generate("Ag", s);
    auto update = atlas.takeUpdate();
    EXPECT_FALSE(update.whole);
    EXPECT_EQ(update.rects.size(), 2u) << "one sub-rectangle per new glyph";
    EXPECT_EQ(rebuilds, 0);
    a.generate("Ag", s);
    EXPECT_TRUE(atlas.takeUpdate().rects.empty()) << "known glyphs write nothing";

    const auto version = atlas.version();
    const auto before = a.vertices();
    // The generator that caused the rebuild hears of it too, and may lay out again at once.
    LayoutGenerator b;
    int own = 0;
    auto again = atlas.onRebuild([&] {
        ++own;
        b.generate(chineseRun(0, 60), s);
    });
    b.generate(chineseRun(0, 60), s);
    EXPECT_GE(own, 1);
    EXPECT_GE(rebuilds, 1);
    EXPECT_NE(atlas.version(), version);
    EXPECT_GT(atlas.width(), 64);
    EXPECT_TRUE(atlas.takeUpdate().whole) << "a new size needs a new texture";
    expectCurrentGlyphs(*font, b, chineseRun(0, 60), 20);

    // The first text, laid out again, follows the new size.
    a.generate("Ag", s);
    bool moved = false;
    for (std::size_t i = 0; i < before.size(); ++i)
        moved = moved || before[i].u != a.vertices()[i].u || before[i].v != a.vertices()[i].v;
    EXPECT_TRUE(moved);
    expectCurrentGlyphs(*font, a, "Ag", 20);
}

TEST(TextAtlas, StartsOverAtItsLimitAndListenersLayingOutAgainSeeNoStaleGlyph) {
    auto font = Font::defaultFont();
    font->setAtlasLimits(64, 128);
    auto& atlas = font->atlas();
    auto s = settings(font);
    s.fontSize = 24;

    // A widget's reaction: it lays its text out again as soon as it hears of a rebuild.
    LayoutGenerator widget;
    const std::string label = "Loading";
    widget.generate(label, s);
    int rebuilds = 0;
    auto sub = atlas.onRebuild([&] {
        ++rebuilds;
        widget.generate(label, s);
    });

    const auto epoch = atlas.epoch();
    LayoutGenerator other;
    std::string last;
    for (std::size_t k = 0; k < 8 && atlas.epoch() == epoch; ++k) {
        last = chineseRun(20 * k, 12);
        other.generate(last, s);
    }
    ASSERT_NE(atlas.epoch(), epoch) << "the atlas should have started over";
    EXPECT_GE(rebuilds, 1);
    EXPECT_EQ(atlas.width(), 128);
    expectCurrentGlyphs(*font, other, last, 24);
    expectCurrentGlyphs(*font, widget, label, 24);
}

TEST(TextAtlas, TextsThatClearTheAtlasForEachOtherStopAfterAFewRounds) {
    auto font = Font::defaultFont();
    font->setAtlasLimits(64, 64);
    auto s = settings(font);
    s.fontSize = 24;
    // Each text alone fits the largest atlas, the two together do not: each widget's reaction
    // clears the other's glyphs.
    LayoutGenerator a, b;
    const std::string ta = chineseRun(0, 4), tb = chineseRun(100, 4);
    int calls = 0;
    auto subA = font->atlas().onRebuild([&] { ++calls, a.generate(ta, s); });
    auto subB = font->atlas().onRebuild([&] { ++calls, b.generate(tb, s); });
    a.generate(ta, s);
    b.generate(tb, s);
    EXPECT_GT(calls, 0);
    EXPECT_LT(calls, 40);
    // Without the reactions, a layout is current again.
    subA.reset();
    subB.reset();
    a.generate(ta, s);
    expectCurrentGlyphs(*font, a, ta, 24);
}

TEST(TextAtlas, GlyphsLargerThanTheAtlasTakeRoomAndDrawNothing) {
    auto font = Font::defaultFont();
    font->setAtlasLimits(16, 16);
    auto s = settings(font);
    s.fontSize = 40;
    LayoutGenerator g;
    g.generate("正在解包文件", s);
    EXPECT_EQ(g.vertexCount(), 4 * 6 + 4);
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(quad(g, i).empty()) << i;
    EXPECT_GT(g.characters()[5].pen.x, g.characters()[0].pen.x);
}

TEST(TextAtlas, SubscriptionsEndWithTheirHandleAndMayOutliveTheAtlas) {
    AtlasSubscription survivor;
    {
        GlyphAtlas atlas(64, 128);
        int calls = 0;
        {
            auto sub = atlas.onRebuild([&] { ++calls; });
            survivor = atlas.onRebuild([&] { ++calls; });
            EXPECT_EQ(atlas.listenerCount(), 2u);
            atlas.clear();
            atlas.notifyIfRebuilt();
            EXPECT_EQ(calls, 2);
            atlas.notifyIfRebuilt();
            EXPECT_EQ(calls, 2) << "once per rebuild";
        }
        EXPECT_EQ(atlas.listenerCount(), 1u);
        // Full at its limit: allocation fails instead of overrunning.
        AtlasRect r;
        EXPECT_TRUE(atlas.allocate(60, 60, r));
        EXPECT_TRUE(atlas.grow());
        EXPECT_FALSE(atlas.grow() && atlas.grow());
        EXPECT_FALSE(atlas.allocate(200, 10, r));
    }
    survivor.reset();  // the atlas is gone: nothing happens
}

}  // namespace
