// UIText: the output text and link records, the link colour, boxes and underlines of the
// rebuild, the hit test, preferred sizes, the mode switch, and clicks through the event system.
#include <optional>
#include <ostream>

#include "engine/text/utf8.h"
#include "src/ui/ui_text.h"
#include "tests/ui/ui_fixture.h"

namespace ui_test {
namespace {

using Korvane::ui::UIText;

struct LinkRow {
    int startIndex, endIndex;
    const char* name;
    engine::Color32 color;
};

struct OutputCase {
    const char* name;
    const char* text;
    const char* output;
    std::vector<LinkRow> links;
};
// What ctest's list and a failure show of a case: its name, not its bytes.
void PrintTo(const OutputCase& c, std::ostream* os) {
    *os << c.name;
}

class OutputTextTest : public UiTest, public ::testing::WithParamInterface<OutputCase> {};

TEST_P(OutputTextTest, LinkTagsGoColourTagsStay) {
    const auto& c = GetParam();
    auto& t = widget<UIText>("t", {0, 0, 64, 64});
    t.setText(c.text);
    EXPECT_EQ(t.GetOutputText(), c.output);
    ASSERT_EQ(t.linkInfos().size(), c.links.size());
    for (std::size_t i = 0; i < c.links.size(); ++i) {
        const auto& got = t.linkInfos()[i];
        EXPECT_EQ(got.startIndex, c.links[i].startIndex) << i;
        EXPECT_EQ(got.endIndex, c.links[i].endIndex) << i;
        EXPECT_EQ(got.name, c.links[i].name) << i;
        EXPECT_EQ(engine::toColor32(got.color), c.links[i].color) << i;
        EXPECT_TRUE(got.boxes.empty());
    }
}

const engine::Color32 kGreen{0, 255, 0, 255}, kRed{255, 0, 0, 255}, kBlue{0, 0, 255, 255},
    kWhite{255, 255, 255, 255};

INSTANTIATE_TEST_SUITE_P(
    Links, OutputTextTest,
    ::testing::Values(
        OutputCase{"workedExample",
                   "Get <a href=item7><color=#00ff00>Sword</color></a> now",
                   "Get <color=#00ff00>Sword</color> now",
                   {{16, 127, "item7", kGreen}}},
        // The second link counts the first one's colour tags: 24 characters, then " and ".
        OutputCase{
            "twoLinks",
            "<a href=1><color=#ff0000>A</color></a> and <a href=2><color=#0000ff>B</color></a>",
            "<color=#ff0000>A</color> and <color=#0000ff>B</color>",
            {{0, 95, "1", kRed}, {116, 211, "2", kBlue}}},
        OutputCase{"noMarkup", "plain text", "plain text", {}},
        OutputCase{"withoutColourTagIsLiteral", "<a href=1>x</a>", "<a href=1>x</a>", {}},
        OutputCase{"spaceInNameIsLiteral",
                   "<a href=a b><color=#ff0000>x</color></a>",
                   "<a href=a b><color=#ff0000>x</color></a>",
                   {}},
        OutputCase{"closingTagApartIsLiteral",
                   "<a href=1><color=#ff0000>x</color> </a>",
                   "<a href=1><color=#ff0000>x</color> </a>",
                   {}},
        // Characters are code points: 买 is one, not three bytes.
        OutputCase{"chineseCountsCharacters",
                   "买<a href=9><color=#ff0000>剑</color></a>",
                   "买<color=#ff0000>剑</color>",
                   {{4, 99, "9", kRed}}},
        OutputCase{"textSpansLineBreak",
                   "<a href=1><color=#ff0000>a\nb</color></a>",
                   "<color=#ff0000>a\nb</color>",
                   {{0, 103, "1", kRed}}},
        // The lazy TEXT stops at the first closing pair, so two links stay two.
        OutputCase{"lazyText",
                   "<a href=1><color=#ff0000>a</color></a><a href=2><color=#ff0000>b</color></a>",
                   "<color=#ff0000>a</color><color=#ff0000>b</color>",
                   {{0, 95, "1", kRed}, {96, 191, "2", kRed}}},
        OutputCase{"unparsableColourIsWhite",
                   "<a href=1><color=red>x</color></a>",
                   "<color=red>x</color>",
                   {{0, 79, "1", kWhite}}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(HexToColor, PairsAfterTheFirstCharacter) {
    struct Row {
        const char* hex;
        engine::Color32 want;
    };
    const Row rows[] = {
        {"#00ff00", kGreen},
        {"#FF8000", {255, 128, 0, 255}},
        {"#ff000080", {255, 0, 0, 255}},  // alpha digits ignored: opaque
        {"# a0b0c", {10, 11, 12, 255}},   // white space inside a pair
        {"x102030", {16, 32, 48, 255}},   // whatever the first character is
        {"＃102030", {16, 32, 48, 255}},  // even one of three bytes
        {"#abc", kWhite},                 // not parsable: white
        {"#gg0000", kWhite},
        {"red", kWhite},
        {"", kWhite},
    };
    for (const auto& r : rows)
        EXPECT_EQ(engine::toColor32(UIText::HexToColor(std::string_view(r.hex))), r.want) << r.hex;
    EXPECT_EQ(engine::toColor32(UIText::HexToColor(static_cast<const char*>(nullptr))), kWhite);
}

class LinkTextTest : public UiTest {
  protected:
    LinkTextTest() : UiTest(160, 64) {}

    UIText& linkText(Rect r, const std::string& s, int size = 16) {
        auto& t = widget<UIText>("link", r);
        t.setFontSize(size);
        t.SetIsLinkText(true);
        t.setText(s);
        frame();
        return t;
    }
    // The positions the rebuild walked: every drawn text vertex.
    static Rect expectedBox(const UIText& t, int from, int to) {
        const auto& v = t.mesh().vertices();
        float x0 = v[std::size_t(from)].x, y0 = v[std::size_t(from)].y, x1 = x0, y1 = y0;
        for (int i = from; i < to; ++i) {
            x0 = std::min(x0, v[std::size_t(i)].x);
            y0 = std::min(y0, v[std::size_t(i)].y);
            x1 = std::max(x1, v[std::size_t(i)].x);
            y1 = std::max(y1, v[std::size_t(i)].y);
        }
        return Rect::minMax({x0, y0}, {x1, y1});
    }
    std::vector<int> clicks;
    void listen(UIText& t) {
        t.onLinkClick()->AddListener([this](int k) { clicks.push_back(k); });
    }
};

TEST_F(LinkTextTest, BoxCoversTheLinkAndItsUnderlineIsDrawnLast) {
    const std::string s = "Get <a href=item7><color=#00ff00>Sword</color></a> now";
    auto& t = linkText({0, 20, 160, 30}, s);
    const int chars = int(engine::text::utf8::length("Get <color=#00ff00>Sword</color> now"));
    ASSERT_EQ(t.linkInfos().size(), 1u);
    const auto& link = t.linkInfos()[0];
    ASSERT_EQ(link.boxes.size(), 1u);
    // Drawn: every character of the output text, then one underline quad.
    const int textVerts = 4 * chars;
    ASSERT_EQ(t.mesh().currentVertCount(), textVerts + 4);
    const Rect box = link.boxes[0];
    const Rect want = expectedBox(t, 16, 127);
    EXPECT_EQ(box, want);
    // The glyphs of "Sword" (characters 19..23) lie inside it, those of "Get" and "now" do not.
    const Rect sword = quadBounds(t.mesh(), 19, 23);
    EXPECT_GE(sword.xMin(), box.xMin());
    EXPECT_LE(sword.xMax(), box.xMax());
    EXPECT_LE(quadBounds(t.mesh(), 0, 2).xMax(), box.xMin());
    EXPECT_GE(quadBounds(t.mesh(), chars - 3, chars - 1).xMin(), box.xMax());

    const auto& v = t.mesh().vertices();
    const float x = box.x, y = box.y, w = box.width;
    const Vector2 corners[4] = {{x - 0.02f * w, y - 2},
                                {x + 1.03f * w, y - 2},
                                {x + 1.03f * w, y + 5},
                                {x - 0.02f * w, y + 5}};
    for (int j = 0; j < 4; ++j) {
        const auto& u = v[std::size_t(textVerts + j)];
        EXPECT_EQ(u.x, corners[j].x) << j;
        EXPECT_EQ(u.y, corners[j].y) << j;
        EXPECT_EQ((engine::Color32{u.r, u.g, u.b, u.a}), kGreen) << j;
    }
}

TEST_F(LinkTextTest, CharacterWithoutGlyphKeepsTheLinkOnItsOwnCharacters) {
    // U+E000 has no glyph in the default font; it still takes its four vertices, so the link's
    // indices land on its own characters.
    auto& t = linkText({0, 20, 160, 30}, "\uE000<a href=1><color=#ff0000>ab</color></a>");
    const int chars = int(engine::text::utf8::length("\uE000<color=#ff0000>ab</color>"));
    ASSERT_EQ(t.mesh().currentVertCount(), 4 * chars + 4);
    const Rect box = t.linkInfos().at(0).boxes.at(0);
    const Rect ab = quadBounds(t.mesh(), 16, 17);
    EXPECT_LE(box.xMin(), ab.xMin());
    EXPECT_GE(box.xMax(), ab.xMax());
    EXPECT_GE(box.xMin(), quadBounds(t.mesh(), 0, 0).xMax());
}

TEST_F(LinkTextTest, WrappedLinkHasTwoBoxesAndTwoBandsAndEitherClicks) {
    // The link starts inside the first line, so its second line begins left of it.
    auto& t = linkText({0, 0, 60, 64}, "x <a href=1><color=#ff0000>aaaa bbbb</color></a>");
    listen(t);
    ASSERT_EQ(t.linkInfos().size(), 1u);
    const auto& boxes = t.linkInfos()[0].boxes;
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_LT(boxes[1].yMax(), boxes[0].yMax());
    const int chars = int(engine::text::utf8::length("x <color=#ff0000>aaaa bbbb</color>"));
    EXPECT_EQ(t.mesh().currentVertCount(), 4 * chars + 8);
    for (const auto& b : t.linkInfos()[0].boxes) t.clickAt(b.center());
    EXPECT_EQ(clicks, (std::vector<int>{1, 1}));
    save("ui-link-wrapped");
}

TEST_F(LinkTextTest, LinkOverThreeLinesHasABoxAndABandPerLineOverThatLinesGlyphs) {
    // The second and third lines start at the same x; the third goes on with plain text.
    auto& t = linkText({0, 0, 160, 64}, "x <a href=1><color=#ff0000>aa\nbbbb\nbb</color></a> zz");
    listen(t);
    // Output characters: "x " 0-1, the colour tag 2-16, "aa" 17-18, "\n" 19, "bbbb" 20-23,
    // "\n" 24, "bb" 25-26, the closing tag 27-34, " zz" 35-37.
    const auto& boxes = t.linkInfos().at(0).boxes;
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0], expectedBox(t, 4 * 2, 4 * 20));
    EXPECT_EQ(boxes[1], expectedBox(t, 4 * 20, 4 * 25));
    EXPECT_EQ(boxes[2], expectedBox(t, 4 * 25, 4 * 35 - 1));
    const Rect zz = quadBounds(t.mesh(), 36, 37);
    EXPECT_LE(boxes[2].xMax(), zz.xMin());
    EXPECT_EQ(t.mesh().currentVertCount(), 4 * 38 + 12);  // a band per line
    // The third band ends with the link's last glyph, not under "zz".
    const auto band = t.mesh().populateUIVertex(4 * 38 + 8 + 1);
    EXPECT_LT(band.x, zz.center().x);
    for (const auto& b : boxes) t.clickAt(b.center());
    t.clickAt(zz.center());
    EXPECT_EQ(clicks, (std::vector<int>{1, 1, 1}));
    save("ui-link-three-lines");
}

TEST_F(LinkTextTest, CutOffLinksGetBoxesOnlyForWhatIsDrawn) {
    // One line high: the second line is truncated.
    auto& t = linkText({0, 0, 60, 20},
                       "<a href=1><color=#ff0000>aaaa bbbb</color></a><a "
                       "href=2><color=#0000ff>cc</color></a>");
    ASSERT_EQ(t.linkInfos().size(), 2u);
    EXPECT_EQ(t.linkInfos()[0].boxes.size(), 1u);
    EXPECT_TRUE(t.linkInfos()[1].boxes.empty());
    // One underline, after the drawn text: the drawn part of the first link's, in its colour.
    const int textVerts = t.generator().vertexCount() - 4;
    ASSERT_EQ(t.mesh().currentVertCount(), textVerts + 4);
    const auto u = t.mesh().populateUIVertex(textVerts);
    EXPECT_EQ((engine::Color32{u.r, u.g, u.b, u.a}), kRed);
}

TEST_F(LinkTextTest, BoxesAreHalfOpenAndLinksCountFromOne) {
    auto& t = linkText(
        {0, 20, 160, 30},
        "<a href=a><color=#ff0000>one</color></a> <a href=b><color=#ff0000>two</color></a>");
    listen(t);
    ASSERT_EQ(t.linkInfos().size(), 2u);
    const Rect a = t.linkInfos()[0].boxes.at(0), b = t.linkInfos()[1].boxes.at(0);
    struct Row {
        Vector2 p;
        std::vector<int> want;
    };
    const Row rows[] = {
        {{a.x, a.y}, {1}},                            // lower-left corner: inside
        {{a.xMax() - 0.01f, a.yMax() - 0.01f}, {1}},  // just inside the far corner
        {{a.xMax(), a.center().y}, {}},               // right edge: outside
        {{a.center().x, a.yMax()}, {}},               // top edge: outside
        {{a.center().x, a.y - 0.5f}, {}},             // on the underline band only
        {{b.center().x, b.center().y}, {2}},
    };
    for (const auto& r : rows) {
        clicks.clear();
        t.clickAt(r.p);
        EXPECT_EQ(clicks, r.want) << r.p.x << ", " << r.p.y;
    }
    // Plain mode ignores clicks even on the old boxes.
    clicks.clear();
    t.SetIsLinkText(false);
    t.clickAt(a.center());
    EXPECT_TRUE(clicks.empty());
}

TEST_F(LinkTextTest, PreferredSizeLeavesWholeLinksOut) {
    auto& t = widget<UIText>("t", {0, 0, 160, 30});
    t.setText("Buy <a href=1><color=#ff0000>now</color></a>!");
    auto& plain = text(root(), "plain", {0, 30, 160, 30}, "Buy !");
    EXPECT_FLOAT_EQ(t.preferredWidth(), plain.preferredWidth());
    t.SetIsLinkText(true);
    EXPECT_FLOAT_EQ(t.preferredWidth(), plain.preferredWidth());
    EXPECT_FLOAT_EQ(t.preferredHeight(), plain.preferredHeight());
    // A new text is measured anew.
    t.setText("Buy more <a href=1><color=#ff0000>now</color></a>!");
    plain.setText("Buy more !");
    EXPECT_FLOAT_EQ(t.preferredWidth(), plain.preferredWidth());
}

TEST_F(LinkTextTest, ModeSwitchSetsPointerTargetOnlyOnChange) {
    auto& t = widget<UIText>("t", {0, 0, 160, 30});
    EXPECT_FALSE(t.raycastTarget());  // a new widget lets the pointer through
    t.setRaycastTarget(true);
    t.SetIsLinkText(false);  // the current value: nothing changes
    EXPECT_TRUE(t.raycastTarget());
    t.SetIsLinkText(true);
    EXPECT_TRUE(t.raycastTarget());
    t.setRaycastTarget(false);
    t.SetIsLinkText(true);
    EXPECT_FALSE(t.raycastTarget());
    t.SetIsLinkText(false);
    EXPECT_FALSE(t.raycastTarget());
}

TEST_F(LinkTextTest, PlainModeDrawsAsTheCanvasText) {
    const std::string s = "Get <a href=item7><color=#00ff00>Sword</color></a> now";
    auto& t = widget<UIText>("t", {0, 0, 160, 30});
    t.setText(s);
    auto& base = text(root(), "base", {0, 30, 160, 30}, s);
    frame();
    ASSERT_EQ(t.mesh().currentVertCount(), base.mesh().currentVertCount());
    for (int i = 0; i < t.mesh().currentVertCount(); ++i) {
        const auto a = t.mesh().populateUIVertex(i), b = base.mesh().populateUIVertex(i);
        EXPECT_EQ(a.x, b.x);
        EXPECT_EQ(a.y, b.y);
        EXPECT_EQ(a.u, b.u);
    }
}

TEST_F(LinkTextTest, UnderlineBandIsDrawnInTheLinkColourUnderItsGlyphs) {
    background = {0, 0, 0, 1};
    auto& t = linkText({4, 20, 150, 30}, "Go <a href=1><color=#ff0000>there</color></a> now", 20);
    frame();
    save("ui-link-underline");
    const Rect box = t.linkInfos().at(0).boxes.at(0);
    auto px = screen();
    // Inside the band (2 below to 5 above the glyphs' bottom) one row is red across the link's
    // whole width, glyph gaps included, and nothing there has another colour.
    int best = 0, other = 0;
    const int x0 = int(box.x + 4), x1 = int(box.xMax() + 4);
    for (int y = int(box.y + 20 - 2); y < int(box.y + 20 + 5); ++y) {
        int red = 0;
        for (int x = x0; x < x1; ++x) {
            auto c = at(px, x, y);
            if (c.r > 200 && c.g < 60 && c.b < 60) ++red;
            if (c.g > 60 || c.b > 60) ++other;
        }
        best = std::max(best, red);
    }
    EXPECT_GE(best, (x1 - x0) * 9 / 10);
    EXPECT_EQ(other, 0);
}

TEST_F(LinkTextTest, InjectedClicksReachOnLinkClickAlsoOnTheSecondLine) {
    auto& t = linkText(
        {0, 0, 60, 64},
        "<a href=1><color=#ff0000>ab</color></a> <a href=2><color=#ff0000>cccc dddd</color></a>");
    listen(t);
    ASSERT_EQ(t.linkInfos().size(), 2u);
    const auto& second = t.linkInfos()[1].boxes;
    ASSERT_EQ(second.size(), 2u);
    const Rect first = t.linkInfos()[0].boxes.at(0);
    click(first.center().x, first.center().y);
    click(second[1].center().x, second[1].center().y);
    click(59, 1);  // no link there
    EXPECT_EQ(clicks, (std::vector<int>{1, 2}));
}

}  // namespace
}  // namespace ui_test
