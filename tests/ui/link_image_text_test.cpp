// LinkImageText: links with and without underline, a box per drawn line of a link, image tag
// places, the capped preferred width, and clicks that report -1 on a miss.
#include "src/ui/link_image_text.h"
#include "engine/text/utf8.h"
#include "src/ui/link_markup.h"
#include "tests/support/log_capture.h"
#include "tests/ui/ui_fixture.h"

namespace ui_test {
namespace {

using Korvane::ui::LinkImageText;

class LinkImageTextTest : public UiTest {
  protected:
    LinkImageTextTest() : UiTest(160, 64) {}

    // The closing frame() is essential: link boxes and the mesh come from the rebuild, so without
    // it the tests would find no boxes to read or click.
    LinkImageText& make(Rect r, const std::string& s, int size = 16) {
        auto& t = widget<LinkImageText>("rich", r);
        t.setFontSize(size);
        t.setText(s);
        t.onLinkClick()->AddListener([this](int k) { clicks.push_back(k); });
        frame();
        return t;
    }
    // The generator counts four vertices more than are drawn. What the mesh holds beyond this
    // number is underline, four vertices per band.
    int textVertices(LinkImageText& t) { return t.generator().vertexCount() - 4; }
    std::vector<int> clicks;
};

TEST_F(LinkImageTextTest, LinkIsUnderlinedInGreenAndClicksReportItsNumberOrMinusOne) {
    auto& t = make({0, 20, 160, 30}, "Hi <a href=p1 u=1>Bob</a>");
    EXPECT_EQ(t.outputText(), "Hi Bob");
    ASSERT_EQ(t.hrefInfos().size(), 1u);
    const auto& link = t.hrefInfos()[0];
    // Indices count vertices, four per output character, and the end is inclusive. "Bob" is
    // characters 3 to 5, so it runs from 3 x 4 = 12 to 5 x 4 + 3 = 23.
    EXPECT_EQ(link.startIndex, 12);
    EXPECT_EQ(link.endIndex, 23);
    EXPECT_EQ(link.name, "p1");
    EXPECT_EQ(link.color, (engine::Color32{1, 184, 83, 255}));
    ASSERT_EQ(link.boxes.size(), 1u);
    // The box holds the quads of "Bob" whole, vertex 23 included.
    const Rect bob = quadBounds(t.mesh(), 3, 5);
    EXPECT_EQ(link.boxes[0], bob);

    const int n = textVertices(t);
    ASSERT_EQ(t.mesh().currentVertCount(), n + 4);
    const Rect b = link.boxes[0];
    // The band sticks out by 4.5 % of the box width on each side. The product is formed in double
    // and then narrowed, because the corners are compared exactly.
    const float e = float(double(b.width) * 0.045);
    const Vector2 corners[4] = {
        {b.x - e, b.y - 2}, {b.xMax() + e, b.y - 2}, {b.xMax() + e, b.y + 3}, {b.x - e, b.y + 3}};
    for (int j = 0; j < 4; ++j) {
        const auto v = t.mesh().populateUIVertex(n + j);
        EXPECT_EQ(v.x, corners[j].x) << j;
        EXPECT_EQ(v.y, corners[j].y) << j;
        EXPECT_EQ((engine::Color32{v.r, v.g, v.b, v.a}), link.color);
    }

    t.clickAt(bob.center());
    // A click on plain text is reported as -1 rather than ignored, so listeners must be ready for
    // a number that is not a link.
    t.clickAt(quadBounds(t.mesh(), 0, 0).center());  // "H"
    EXPECT_EQ(clicks, (std::vector<int>{1, -1}));
}

TEST_F(LinkImageTextTest, WithoutUnderlineTheLinkStillClicks) {
    auto& t = make({0, 20, 160, 30}, "Hi <a href=p1 u=0>Bob</a>");
    EXPECT_FALSE(t.hrefInfos().at(0).hasUnderline);
    // With u=0 the link keeps its record and boxes and only the band is left out, so the mesh
    // holds the text alone.
    EXPECT_EQ(t.mesh().currentVertCount(), textVertices(t));
    t.clickAt(t.hrefInfos()[0].boxes.at(0).center());
    EXPECT_EQ(clicks, (std::vector<int>{1}));
}

TEST_F(LinkImageTextTest, WithoutTheUAttributeMarkupStaysText) {
    auto& t = make({0, 20, 160, 30}, "Hi <a href=p1>Bob</a>");
    EXPECT_EQ(t.outputText(), "Hi <a href=p1>Bob</a>");
    EXPECT_TRUE(t.hrefInfos().empty());
    t.clickAt({5, 5});
    // Even a text with no links at all reports the miss.
    EXPECT_EQ(clicks, (std::vector<int>{-1}));
}

TEST_F(LinkImageTextTest, SecondLineStartingBelowTheFirstIsABoxOfItsOwn) {
    auto& t = make({0, 0, 60, 64}, "<a href=x u=1>aaaa aaaa</a>");
    ASSERT_EQ(t.hrefInfos().size(), 1u);
    const auto& boxes = t.hrefInfos()[0].boxes;
    ASSERT_EQ(boxes.size(), 2u);
    // Both lines start at nearly the same x, so a new line cannot be recognised by x jumping back;
    // the drop in y below is what separates them.
    EXPECT_NEAR(boxes[1].x, boxes[0].x, 1.0f);
    EXPECT_LT(boxes[1].yMax(), boxes[0].y + 0.5f);
    EXPECT_EQ(t.mesh().currentVertCount(), textVertices(t) + 8);  // a band per line
    t.clickAt(boxes[1].center());
    EXPECT_EQ(clicks, (std::vector<int>{1}));
}

TEST_F(LinkImageTextTest, EveryDrawnLineOfALinkIsABoxWhateverXItStartsAt) {
    // Wrapped: the second line's first glyph stands about a unit right of the first line's.
    auto& wrapped = make({0, 0, 90, 64}, "<a href=1 u=1>alpha beta</a>", 20);
    // The wrap depends on the font and the width, so it is confirmed first; otherwise a box count
    // of two would prove nothing.
    EXPECT_EQ(wrapped.generator().lineCount(), 2);
    EXPECT_EQ(wrapped.hrefInfos().at(0).boxes.size(), 2u);
    wrapped.sceneObject().destroy();
    frame();

    // Three lines, the last going on with plain text.
    auto& t = make({0, 0, 160, 64}, "x <a href=1 u=1>aa\nbbbb\nbb</a> zz");
    // Output characters: "x " 0-1, "aa" 2-3, "\n" 4, "bbbb" 5-8, "\n" 9, "bb" 10-11, " zz" 12-14.
    const auto& boxes = t.hrefInfos().at(0).boxes;
    ASSERT_EQ(boxes.size(), 3u);
    // The line break belongs to the line it ends: character 4 counts to the first box and
    // character 9 to the second.
    EXPECT_EQ(boxes[0], quadBounds(t.mesh(), 2, 4));
    EXPECT_EQ(boxes[1], quadBounds(t.mesh(), 5, 9));
    EXPECT_EQ(boxes[2], quadBounds(t.mesh(), 10, 11));
    // Character 12 is the space, so the bounds start at the first visible "z". The last box must
    // stop before it, although both are on the same line.
    const Rect zz = quadBounds(t.mesh(), 13, 14);
    EXPECT_LE(boxes[2].xMax(), zz.xMin());
    EXPECT_EQ(t.mesh().currentVertCount(), textVertices(t) + 12);
    for (const auto& b : boxes) t.clickAt(b.center());
    t.clickAt(zz.center());
    EXPECT_EQ(clicks, (std::vector<int>{1, 1, 1, -1}));
}

TEST_F(LinkImageTextTest, LeadingImageTagRecordsItsBoxCornerAndDrawsNothing) {
    auto& t = make({0, 20, 160, 40}, "<quad name=gold size=24 width=1/> gold");
    // The recorded index is the fourth vertex of the tag's first character: 4 x 0 + 3.
    ASSERT_EQ(t.imagesVertexIndex(), (std::vector<int>{3}));
    const auto& g = t.generator().vertices();
    // Generator vertices are in pixels and the recorded positions in the text's units, hence the
    // division by pixelsPerUnit.
    const float upp = 1 / t.pixelsPerUnit();
    ASSERT_EQ(t.m_positionList.size(), 1u);
    EXPECT_EQ(t.m_positionList[0], (Vector2{g[3].x * upp, g[3].y * upp}));
    // The reserved box is 24 high and wide: vertex 3 is its lower-left corner.
    EXPECT_FLOAT_EQ((g[0].y - g[3].y) * upp, 24);
    const auto v0 = t.mesh().populateUIVertex(0);
    // All four vertices sit on the first one, so the quad has no area and nothing shows, while the
    // text after it keeps its place.
    for (int k = 1; k <= 3; ++k) {
        const auto v = t.mesh().populateUIVertex(k);
        EXPECT_EQ(v.x, v0.x) << k;
        EXPECT_EQ(v.y, v0.y) << k;
    }
    EXPECT_EQ(v0.x, g[0].x * upp);
}

TEST_F(LinkImageTextTest, ImageTagCutOffAddsNoPlace) {
    auto& t = make({0, 20, 160, 20},
                   "<quad name=a size=12 width=1/> one\n<quad name=b size=12 width=1/> two");
    // The index list is made from the text and has both tags, but positions exist only for tags
    // that were drawn. The two lists can differ in length, so an index into one may not be valid
    // in the other.
    EXPECT_EQ(t.imagesVertexIndex().size(), 2u);
    EXPECT_EQ(t.m_positionList.size(), 1u);
}

TEST_F(LinkImageTextTest, PreferredWidthIsCappedByTheRectangle) {
    auto& narrow = make({0, 0, 40, 30}, "a long single line of text");
    EXPECT_FLOAT_EQ(narrow.preferredWidth(), 40);
    auto& wide = widget<LinkImageText>("wide", {0, 30, 160, 30});
    wide.setText("<a href=1 u=1>ab</a>");
    auto& plain = text(root(), "plain", {0, 0, 160, 30}, "ab");
    // The markup does not count towards the width: the linked "ab" measures the same as the plain
    // one, and the 160 unit cap does not come into play.
    EXPECT_FLOAT_EQ(wide.preferredWidth(), plain.preferredWidth());
    EXPECT_LT(wide.preferredWidth(), 160);
}

TEST_F(LinkImageTextTest, BetweenMarkingAndRebuildClicksFindNoBox) {
    auto& t = make({0, 20, 160, 30}, "Hi <a href=p1 u=1>Bob</a>");
    const Rect bob = t.hrefInfos().at(0).boxes.at(0);
    t.setText("Hi <a href=p2 u=1>Bob</a>");
    // setText drops the old boxes at once and new ones come with the next frame, so this click at
    // the same spot reports -1 and the one after the frame reports 1.
    t.clickAt(bob.center());
    frame();
    t.clickAt(bob.center());
    EXPECT_EQ(clicks, (std::vector<int>{-1, 1}));
}

TEST_F(LinkImageTextTest, InjectedClickReportsTheLink) {
    auto& t = make({0, 20, 160, 30}, "Hi <a href=p1 u=1>Bob</a>");
    // Clicks sent through the event system find the text only if it is a raycast target; clickAt
    // in the other tests goes past that check.
    t.setRaycastTarget(true);
    const Rect bob = t.hrefInfos().at(0).boxes.at(0);
    // Boxes are relative to the text's own rectangle, which starts at y = 20, so 20 is added to
    // get the screen position.
    click(bob.center().x, bob.center().y + 20);
    click(2, 22);
    EXPECT_EQ(clicks, (std::vector<int>{1, -1}));
    save("ui-link-image-text");
}

TEST_F(LinkImageTextTest, MarkingIsLinearInItsTags) {
    // The work is counted in bytes decoded, not timed: placing n tags must not walk the text
    // from its start n times.
    std::string s;
    const int n = 3000;
    // The Chinese characters take three bytes each, so byte offsets and character positions drift
    // apart and a mix-up of the two would show in the indices.
    for (int i = 0; i < n; ++i) s += "买<quad name=g size=8 width=1/><a href=1 u=0>剑</a>";
    auto& t = widget<LinkImageText>("many", {0, 0, 160, 64});
    t.setText(s);
    ASSERT_EQ(t.imagesVertexIndex().size(), std::size_t(n));
    ASSERT_EQ(t.hrefInfos().size(), std::size_t(n));
    // One pass for the images and one for the links fit into twice the text's bytes; walking from
    // the start for each of the 6000 tags would exceed that by far.
    EXPECT_LE(t.markingWork(), 2 * s.size());
    // The positions are those of a walk from the start.
    const std::string& out = t.outputText();
    const std::size_t last = out.rfind("<quad");
    EXPECT_EQ(t.imagesVertexIndex().back(),
              int(4 * engine::text::utf8::characterIndex(out, last) + 3));
    const std::size_t lastLink = engine::text::utf8::characterIndex(out, out.rfind("剑"));
    EXPECT_EQ(t.hrefInfos().back().startIndex, int(4 * lastLink));
}

TEST_F(LinkImageTextTest, ALinkBeyondTheTextsBoundIsRecordedButNotDrawn) {
    testing_support::LogCapture quiet;
    // The filler alone fills the whole character limit, so with "early" in front of it the second
    // link starts beyond the limit.
    const std::string filler(engine::canvas::Text::kMaxCharacters, 'x');
    auto& t = make({0, 0, 160, 64}, "<a href=1 u=1>early</a>" + filler + "<a href=2 u=1>late</a>");
    // Overflow keeps the height of the rectangle from cutting lines, which leaves the character
    // limit as the only reason for the missing box.
    t.setVerticalOverflow(engine::text::VerticalOverflow::Overflow);
    frame();
    ASSERT_EQ(t.hrefInfos().size(), 2u);
    EXPECT_EQ(t.hrefInfos()[0].boxes.size(), 1u);
    // Code that reads boxes must allow for a link that has none.
    EXPECT_TRUE(t.hrefInfos()[1].boxes.empty());
    // Four vertices per laid-out character, then the one band of the early link.
    EXPECT_EQ(t.mesh().currentVertCount(), 4 * int(engine::canvas::Text::kMaxCharacters) + 4);
    EXPECT_TRUE(quiet.contains("'canvas/rich'"));
}

// The literal is split before the "b" because b is a hex digit and would otherwise be read as part
// of the \xb9 escape.
TEST(CharacterCursor, AgreesWithAWalkFromTheStartAtEveryOffset) {
    // Whole, broken and truncated sequences, and offsets inside a character.
    const std::string text =
        "a\xe4\xb9\xb0\xff\xe4\xb9"
        "b\xf0\x9f\x98\x80<";
    Korvane::ui::CharacterCursor cursor(text);
    // The offsets only go up, so the cursor can carry on from its last place. The loop also asks
    // for one offset past the end, where both must still agree.
    for (std::size_t offset = 0; offset <= text.size() + 1; ++offset)
        EXPECT_EQ(cursor.at(offset), engine::text::utf8::characterIndex(text, offset)) << offset;
    // Each byte was passed once over all the calls together, which is what keeps the marking
    // linear.
    EXPECT_EQ(cursor.walked(), text.size());
}

}  // namespace
}  // namespace ui_test
