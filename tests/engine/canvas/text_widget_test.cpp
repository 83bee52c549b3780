// The text widget on the canvas: glyphs drawn through the font's atlas texture, colour tags,
// the vertex contract of its mesh, sizes in canvas units at a scale factor, pixel snapping, and
// atlas rebuilds caused by another widget.
#include <algorithm>

#include "engine/canvas/fonts.h"
#include "engine/canvas/layout.h"
#include "engine/text/utf8.h"
#include "tests/support/canvas_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/resident_memory.h"

namespace canvas_test {
namespace {

class TextWidgetTest : public CanvasTest {
  protected:
    TextWidgetTest() : CanvasTest(160, 48) {}

    // The box of character i's quad in screen pixels, for a text whose rectangle has its
    // pivot at its lower-left corner at (ox, oy).
    Rect quadBox(const Text& t, int i, float ox, float oy) {
        const auto& v = t.mesh().vertices();
        const auto& tl = v[std::size_t(4 * i)];
        const auto& br = v[std::size_t(4 * i + 2)];
        return Rect::minMax({tl.x + ox, br.y + oy}, {br.x + ox, tl.y + oy});
    }
    // Pixels inside `r` brighter than the background.
    int ink(const engine::Image& px, Rect r) {
        int n = 0;
        for (int y = int(r.yMin()); y < int(r.yMax()); ++y)
            for (int x = int(r.xMin()); x < int(r.xMax()); ++x) {
                auto c = at(px, x, y);
                if (c.r + c.g + c.b > 120) ++n;
            }
        return n;
    }
};

TEST_F(TextWidgetTest, UnpackingMessageIsDrawnGlyphByGlyph) {
    auto& canvas = makeCanvas();
    auto& t = text(canvas.sceneObject(), "msg", {4, 8, 152, 32}, "正在解包文件");
    t.setFontSize(22);
    frame();
    save("text-unpacking");
    auto px = screen();
    ASSERT_EQ(t.mesh().currentVertCount(), 6 * 4);
    float right = 0;
    for (int i = 0; i < 6; ++i) {
        Rect q = quadBox(t, i, 4, 8);
        const int area = int(q.width * q.height);
        EXPECT_GT(ink(px, q), area / 6) << "character " << i;
        EXPECT_LT(ink(px, q), area) << "character " << i;
        right = std::max(right, q.xMax());
    }
    EXPECT_EQ(ink(px, Rect::minMax({right + 1, 0}, {160, 48})), 0);
}

TEST_F(TextWidgetTest, ColourTagsColourTheirGlyphs) {
    auto& canvas = makeCanvas();
    const std::string s =
        "<color=#ff0000>红</color>白<color=#00ff00ff>绿</color><color=blue>蓝</color>";
    auto& t = text(canvas.sceneObject(), "c", {4, 8, 152, 32}, s);
    t.setFontSize(24);
    frame();
    save("text-colours");
    auto px = screen();
    // The brightest pixel of each glyph has the glyph's colour.
    auto brightest = [&](int character) {
        Rect q = quadBox(t, character, 4, 8);
        Rgba best{0, 0, 0, 0};
        for (int y = int(q.yMin()); y < int(q.yMax()); ++y)
            for (int x = int(q.xMin()); x < int(q.xMax()); ++x) {
                auto c = at(px, x, y);
                if (c.r + c.g + c.b > best.r + best.g + best.b) best = c;
            }
        return best;
    };
    auto index = [&](const char* c) {
        return int(engine::text::utf8::characterIndex(s, s.find(c)));
    };
    EXPECT_TRUE(near(brightest(index("红")), {255, 0, 0, 255}));
    EXPECT_TRUE(near(brightest(index("白")), {255, 255, 255, 255}));
    EXPECT_TRUE(near(brightest(index("绿")), {0, 255, 0, 255}));
    EXPECT_TRUE(near(brightest(index("蓝")), {0, 0, 255, 255}));
}

TEST_F(TextWidgetTest, MeshHasFourVerticesPerCharacterWithMarkupAsZeroSizeQuads) {
    auto& canvas = makeCanvas();
    auto& t = text(canvas.sceneObject(), "v", {0, 0, 160, 48}, "a<b>b</b> <quad size=10 width=2/>");
    frame();
    const int characters = 33;
    ASSERT_EQ(int(t.text().size()), characters);
    // The generator's trailing quad is not part of the mesh.
    EXPECT_EQ(t.generator().vertexCount(), 4 * characters + 4);
    EXPECT_EQ(t.mesh().currentVertCount(), 4 * characters);
    EXPECT_EQ(t.mesh().currentIndexCount(), 6 * characters);
    auto size = [&](int i) {
        const auto& v = t.mesh().vertices();
        return Vector2{v[std::size_t(4 * i + 1)].x - v[std::size_t(4 * i)].x,
                       v[std::size_t(4 * i)].y - v[std::size_t(4 * i + 3)].y};
    };
    for (int markup : {1, 2, 3, 5, 6, 7, 8}) EXPECT_EQ(size(markup), (Vector2{0, 0})) << markup;
    EXPECT_GT(size(0).x, 0);
    EXPECT_GT(size(4).x, 0);
    EXPECT_EQ(size(10), (Vector2{20, 10}));  // the quad tag's box, at its "<"
    for (int rest = 11; rest < characters; ++rest) EXPECT_EQ(size(rest), (Vector2{0, 0}));
}

TEST_F(TextWidgetTest, OnlyQuadsThatCoverSomethingGoToTheDevice) {
    auto& canvas = makeCanvas();
    auto& t = text(canvas.sceneObject(), "v", {0, 0, 160, 48}, "a<b>b</b> <quad size=10 width=2/>");
    frame();
    // The mesh keeps a quad per character; the glyphs of "a" and "b" and the inline box are
    // drawn, the markup and the space are not.
    EXPECT_EQ(t.mesh().currentVertCount(), 4 * 33);
    EXPECT_EQ(CanvasSystem::current()->vertices(), 4 * 3);
}

TEST_F(TextWidgetTest, AnOverlongTextIsCutAtTheBoundWithOneWarningNamingIt) {
    testing_support::LogCapture log;
    auto& canvas = makeCanvas();
    std::string s;
    while (s.size() < 5 * (Text::kMaxCharacters / 3 + 100)) s += "买a ";  // 3 chars, 5 bytes
    auto& t = text(canvas.sceneObject(), "chat", {0, 0, 160, 48}, s);
    t.setVerticalOverflow(VerticalOverflow::Overflow);
    frame();
    frame();
    const int bound = int(Text::kMaxCharacters);
    EXPECT_EQ(t.generator().vertexCount(), 4 * bound + 4);
    EXPECT_EQ(t.mesh().currentVertCount(), 4 * bound);
    EXPECT_GT(t.preferredHeight(), 48);
    EXPECT_EQ(log.count(engine::LogKind::Warning), 1u);
    EXPECT_TRUE(log.contains("'canvas/chat'"));
    t.setText(s + "!");
    frame();
    EXPECT_EQ(log.count(engine::LogKind::Warning), 2u) << "a new text is warned about anew";
    // Within the bound nothing is cut or warned.
    t.setText(s.substr(0, std::size_t(engine::text::utf8::byteOffset(s, Text::kMaxCharacters))));
    frame();
    EXPECT_EQ(t.mesh().currentVertCount(), 4 * bound);
    EXPECT_EQ(log.count(engine::LogKind::Warning), 2u);
}

// The chat's style: a text that grows with its content, its height fitted each frame.
TEST_F(TextWidgetTest, AHugeMarkedUpTextIsLaidOutOnceInBoundedMemory) {
    if (!testing_support::kMemoryMeasurable)
        GTEST_SKIP() << "a sanitizer's allocator makes resident memory meaningless";
    testing_support::LogCapture quiet;
    auto& canvas = makeCanvas();
    std::string s;
    while (s.size() < 4'000'000) s += "<color=#ff0000><color=#00ff00>ab</color></color> ";
    auto& t = text(canvas.sceneObject(), "chat", {0, 0, 160, 48}, "");
    t.setVerticalOverflow(VerticalOverflow::Overflow);
    t.sceneObject().addComponent<ContentSizeFitter>().verticalFit = FitMode::PreferredSize;
    const long before = testing_support::residentKiB();
    ASSERT_TRUE(testing_support::resetPeakResident());
    t.setText(std::move(s));
    for (int i = 0; i < 5; ++i) frame();
    const long grown = testing_support::peakResidentKiB() - before;
    EXPECT_LT(grown, 128 * 1024) << grown << " KiB";
    EXPECT_EQ(t.rebuildCount(), 1) << "an unchanged text is not laid out again";
    EXPECT_LT(CanvasSystem::current()->vertices(), t.mesh().currentVertCount() / 2);
}

TEST_F(TextWidgetTest, LayoutIsInCanvasUnitsAtTheScaleFactorAndSnapsToPixels) {
    auto& canvas = makeCanvas();
    canvas.setScaleFactor(2);
    auto& t = text(canvas.sceneObject(), "s", {3.3f, 2.2f, 70, 20}, "Hi 你好");
    t.setFontSize(10);
    frame();
    EXPECT_EQ(t.pixelsPerUnit(), 2);
    // Laid out at 20 pixels, measured in units.
    auto s = t.settingsFor({});
    EXPECT_EQ(s.scaleFactor, 2);
    EXPECT_FLOAT_EQ(t.preferredWidth(), t.layoutGenerator().preferredWidth("Hi 你好", s) / 2);
    EXPECT_GT(t.preferredWidth(), 20);
    EXPECT_LT(t.preferredWidth(), 40);
    auto unsnapped = t.mesh().vertices()[0];
    canvas.pixelPerfect = true;
    t.setVerticesDirty();
    frame();
    save("text-scaled");
    // The first vertex now lands on a whole screen pixel: (x + 3.3) * 2 is an integer.
    auto v = t.mesh().vertices()[0];
    const float sx = (v.x + 3.3f) * 2, sy = (v.y + 2.2f) * 2;
    EXPECT_NEAR(sx, std::round(sx), 1e-3);
    EXPECT_NEAR(sy, std::round(sy), 1e-3);
    EXPECT_NE(v.x, unsnapped.x);
    EXPECT_NEAR(v.x, unsnapped.x, 0.5f);
}

TEST_F(TextWidgetTest, AtlasGrowthCausedByAnotherTextLeavesNoStaleGlyph) {
    // A font of its own with a small atlas, so that the second text makes it grow.
    auto font = engine::text::Font::defaultFont();
    font->setAtlasLimits(64, 1024);
    auto& canvas = makeCanvas();
    auto& first = text(canvas.sceneObject(), "first", {2, 20, 156, 26}, "正在解包");
    first.setFont(font);
    first.setFontSize(20);
    frame();
    auto before = screen();
    const int rebuilds = first.rebuildCount();
    const int width = font->atlas().width() * font->atlas().height();
    // Many new glyphs, drawn below the first text: the atlas grows while they are placed.
    auto& second = text(canvas.sceneObject(), "second", {2, 0, 156, 20},
                        "文件资源下载更新网络连接服务器登录角色背包任务");
    second.setFont(font);
    second.setFontSize(18);
    second.setHorizontalOverflow(HorizontalOverflow::Overflow);
    second.setVerticalOverflow(VerticalOverflow::Overflow);
    frame();
    save("text-atlas-growth");
    EXPECT_GT(font->atlas().width() * font->atlas().height(), width);
    EXPECT_GT(first.rebuildCount(), rebuilds);  // laid out again in the same frame
    auto after = screen();
    for (int y = 20; y < 48; ++y)
        for (int x = 0; x < 160; ++x)
            ASSERT_EQ(at(before, x, y), at(after, x, y)) << x << ", " << y;
}

}  // namespace
}  // namespace canvas_test

namespace canvas_test {
namespace {

TEST_F(TextWidgetTest, AListOfIconsAndLabelsTakesTwoDrawCalls) {
    auto& canvas = makeCanvas();
    auto icon = sprite(solid(4, 4, {255, 255, 255, 255}));
    for (int row = 0; row < 4; ++row) {
        auto& r = child(canvas.sceneObject(), "row", {0, float(row * 12), 160, 12});
        image(r, "icon", {0, 0, 10, 10}, {1, 0, 0, 1}).setSprite(icon);
        auto& label = text(r, "label", {12, 0, 140, 12}, "第" + std::to_string(row) + "行");
        label.setFontSize(9);
        label.setVerticalOverflow(VerticalOverflow::Overflow);
    }
    frame();
    save("text-list");
    EXPECT_EQ(CanvasSystem::current()->drawCalls(), 2);
    auto px = screen();
    EXPECT_GT(ink(px, {12, 0, 140, 48}), 40);
    for (int row = 0; row < 4; ++row) EXPECT_TRUE(near(at(px, 5, row * 12 + 5), {255, 0, 0, 255}));
}

}  // namespace
}  // namespace canvas_test
