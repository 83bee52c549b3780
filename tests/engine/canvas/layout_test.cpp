// Layout groups, the content size fitter and layout elements: the rectangles they give to the
// children of a 100 x 100 parent, for a table of settings.
#include <functional>
#include <ostream>

#include "engine/canvas/layout.h"
#include "engine/core/registry.h"
#include "tests/support/canvas_fixture.h"

namespace canvas_test {
namespace {

// Runs one parameterised test over a table of layout set-ups, then two tests that build their
// scene by hand. A case's setup adds children and a group to a fresh parent, and one frame lets
// the layout step place them before the rectangles are compared. The helpers element, linear and
// threeRows build the scenes; their settings must be in place before frame() is called, since the
// results are read right after it. Expected rectangles count y upwards from the parent's lower
// edge, while vertical groups and the first grid fill from the top.
struct LayoutCase {
    // Becomes part of the generated test's name, so it must be unique within the table and hold
    // letters and digits, not spaces or dashes.
    const char* name;
    // Called once with the empty parent before the frame runs. The children it creates must match
    // expected in number and order, ignored children included.
    std::function<void(engine::SceneObject& parent)> setup;
    // Each child's rectangle from the parent's lower-left corner.
    std::vector<Rect> expected;
};
// What ctest's list and a failure show of a case: its name, not its bytes.
void PrintTo(const LayoutCase& c, std::ostream* os) {
    *os << c.name;
}

// Adds a LayoutElement with the given preferred size and returns it, so a caller can set a further
// field in the same statement, as ignoreLayout is below. With the flexible sizes left at -1, a
// child takes no share of left-over room: the rows of verticalFromTheTop keep their preferred
// heights though 22 units stay free.
LayoutElement& element(engine::SceneObject& o, float prefW, float prefH, float flexW = -1,
                       float flexH = -1) {
    auto& e = o.addComponent<LayoutElement>();
    e.preferredWidth = prefW;
    e.preferredHeight = prefH;
    e.flexibleWidth = flexW;
    e.flexibleHeight = flexH;
    return e;
}

// Serves both the vertical and the horizontal group, which share these field names. The padding is
// given as left, right, top, bottom: {5, 5, 10, 0} starts the first row 10 below the top and 5 in
// from the left.
template <class G>
G& linear(engine::SceneObject& p, Padding pad, float spacing, bool expandW, bool expandH,
          Alignment align = Alignment::TopLeft) {
    auto& g = p.addComponent<G>();
    g.padding = pad;
    g.spacing = spacing;
    g.childForceExpandWidth = expandW;
    g.childForceExpandHeight = expandH;
    g.childAlignment = align;
    return g;
}

// CanvasTest is already a gtest fixture, so the parameter comes from WithParamInterface alone;
// TestWithParam would bring in a second Test base.
class LayoutTable : public CanvasTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(LayoutTable, ChildRectangles) {
    auto& root = makeCanvas().sceneObject();
    auto& parent = child(root, "parent", {0, 0, 100, 100});
    GetParam().setup(parent);
    frame();
    // Corner 0 is the lower left and corner 2 the upper right. Subtracting the parent's corner
    // keeps the expected numbers free of where the canvas puts the parent in the world.
    const auto origin = RectTransform::of(parent)->worldCorners()[0];
    // Has to stop the test on a mismatch, because the loop indexes expected by child number and
    // would read past its end.
    ASSERT_EQ(parent.childCount(), GetParam().expected.size());
    for (std::size_t i = 0; i < parent.childCount(); ++i) {
        auto c = RectTransform::of(*parent.child(i))->worldCorners();
        const Rect got = Rect::minMax({c[0].x - origin.x, c[0].y - origin.y},
                                      {c[2].x - origin.x, c[2].y - origin.y});
        const Rect& want = GetParam().expected[i];
        EXPECT_NEAR(got.x, want.x, 1e-3) << "child " << i;
        EXPECT_NEAR(got.y, want.y, 1e-3) << "child " << i;
        EXPECT_NEAR(got.width, want.width, 1e-3) << "child " << i;
        EXPECT_NEAR(got.height, want.height, 1e-3) << "child " << i;
    }
}

// Three children preferring 40 wide and 20, 30, 10 high.
void threeRows(engine::SceneObject& p) {
    // The second loop gives a RectTransform to each child of p, not just to the new ones, so p
    // must have no children beforehand.
    float heights[3] = {20, 30, 10};
    for (float h : heights) element(p.engine().createObject("c", &p), 40, h);
    for (std::size_t i = 0; i < p.childCount(); ++i) p.child(i)->addComponent<RectTransform>();
}

INSTANTIATE_TEST_SUITE_P(
    Groups, LayoutTable,
    ::testing::Values(
        LayoutCase{"verticalFromTheTop",
                   [](auto& p) {
                       threeRows(p);
                       // The first row lies at 100 - 10 - 20 = 70, the next at 70 - 4 - 30 = 36
                       // and the last at 36 - 4 - 10 = 22.
                       linear<VerticalLayoutGroup>(p, {5, 5, 10, 0}, 4, false, false);
                   },
                   {{5, 70, 40, 20}, {5, 36, 40, 30}, {5, 22, 40, 10}}},
        LayoutCase{"verticalCentred",
                   [](auto& p) {
                       threeRows(p);
                       // Rows and gaps take 60 + 2 * 4 = 68 of the 90 left by the padding. Half of
                       // the spare 22 goes above, so the first row lies at 100 - 10 - 11 - 20 =
                       // 59. Across, (90 - 40) / 2 + 5 = 30.
                       linear<VerticalLayoutGroup>(p, {5, 5, 10, 0}, 4, false, false,
                                                   Alignment::MiddleCenter);
                   },
                   {{30, 59, 40, 20}, {30, 25, 40, 30}, {30, 11, 40, 10}}},
        LayoutCase{"verticalExpandedShareTheRest",
                   [](auto& p) {
                       threeRows(p);
                       // Here the spare 22 is split evenly, adding 22 / 3 to each row's height
                       // whatever its preferred size. The last row therefore ends at the bottom
                       // edge, and the widths fill the 90 between the paddings.
                       linear<VerticalLayoutGroup>(p, {5, 5, 10, 0}, 4, true, true);
                   },
                   {{5, 100 - 10 - 20 - 22.f / 3, 90, 20 + 22.f / 3},
                    {5, 100 - 14 - 50 - 44.f / 3, 90, 30 + 22.f / 3},
                    {5, 0, 90, 10 + 22.f / 3}}},
        LayoutCase{"horizontalByFlexibleShares",
                   [](auto& p) {
                       auto& e = p.engine();
                       element(e.createObject("a", &p), 10, 50, 1);
                       element(e.createObject("b", &p), 10, 50, 3);
                       for (std::size_t i = 0; i < 2; ++i)
                           p.child(i)->template addComponent<RectTransform>();
                       // The preferred widths use 20 of 100, and the other 80 is split 1 to 3: 10
                       // + 20 = 30 and 10 + 60 = 70.
                       linear<HorizontalLayoutGroup>(p, {}, 0, false, false);
                   },
                   {{0, 50, 30, 50}, {30, 50, 70, 50}}},
        LayoutCase{"horizontalIgnoresAnIgnoringChild",
                   [](auto& p) {
                       auto& e = p.engine();
                       element(e.createObject("a", &p), 20, 20);
                       // This child stays in the parent's child list, so it still needs an
                       // expected rectangle, but it takes neither room nor a gap in the row.
                       element(e.createObject("skip", &p), 20, 20).ignoreLayout = true;
                       element(e.createObject("b", &p), 20, 20);
                       for (std::size_t i = 0; i < 3; ++i) {
                           auto& rt = p.child(i)->template addComponent<RectTransform>();
                           // Shows who sets the size: the two laid out children end up 20 x 20,
                           // while the ignored one keeps 7 x 7 at the parent's centre, (100 - 7) /
                           // 2 = 46.5.
                           rt.setSizeDelta({7, 7});
                       }
                       linear<HorizontalLayoutGroup>(p, {}, 10, false, false,
                                                     Alignment::BottomRight);
                   },
                   {{50, 0, 20, 20}, {46.5f, 46.5f, 7, 7}, {80, 0, 20, 20}}},
        LayoutCase{
            "gridRowsFromTheUpperLeft",
            [](auto& p) {
                for (int i = 0; i < 5; ++i)
                    p.engine().createObject("cell", &p).template addComponent<RectTransform>();
                auto& g = p.template addComponent<GridLayoutGroup>();
                g.cellSize = {30, 20};
                // Three columns fit, as 3 * 30 + 2 * 5 = 100, so the fourth cell opens a second
                // row at 80 - 5 - 20 = 55.
                g.spacing = {5, 5};
            },
            {{0, 80, 30, 20},
             {35, 80, 30, 20},
             {70, 80, 30, 20},
             {0, 55, 30, 20},
             {35, 55, 30, 20}}},
        LayoutCase{
            "gridColumnsFromTheLowerRight",
            [](auto& p) {
                for (int i = 0; i < 3; ++i)
                    p.engine().createObject("cell", &p).template addComponent<RectTransform>();
                auto& g = p.template addComponent<GridLayoutGroup>();
                g.cellSize = {30, 20};
                g.startCorner = GridCorner::BottomRight;
                g.startAxis = GridAxis::Vertical;
                g.constraint = GridConstraint::FixedRowCount;
                // With two rows filled column by column from the lower right, the first two cells
                // stack at x = 70 and the third starts a new column at x = 40.
                g.constraintCount = 2;
                g.childAlignment = Alignment::BottomRight;
            },
            {{70, 0, 30, 20}, {70, 20, 30, 20}, {40, 0, 30, 20}}}),
    [](const auto& p) { return std::string(p.param.name); });

// Groups and fitters that a file made and then dropped, because a field of theirs was refused
// or the object never woke, are not among those alive: the groups that are go on laying out
// (the layout step stopped walking for the rest of the process before).
TEST_F(CanvasTest, GroupsAFileDroppedLeaveTheOthersLaidOut) {
    engine::ComponentRegistry registry;
    registerCanvasComponents(registry);
    for (const char* type : {"GridLayoutGroup", "VerticalLayoutGroup", "ContentSizeFitter"}) {
        // The type is known but the field is not, so create fails over the field and not over an
        // unknown component name.
        engine::ComponentDesc refused{type, nlohmann::json::object()};
        refused.fields["noSuchField"] = 1;
        EXPECT_THROW(registry.create(refused, "screen.json"), std::runtime_error) << type;
        registry.create({type, nlohmann::json::object()}, "screen.json");  // made, never woken
    }
    auto& root = makeCanvas().sceneObject();
    auto& list = child(root, "list", {0, 0, 100, 100});
    threeRows(list);
    // Same settings as verticalFromTheTop, so the first row must again lie at 5, 70.
    linear<VerticalLayoutGroup>(list, {5, 5, 10, 0}, 4, false, false);
    frame();
    const auto origin = RectTransform::of(list)->worldCorners()[0];
    const auto first = RectTransform::of(*list.child(0))->worldCorners()[0];
    EXPECT_EQ(first.x - origin.x, 5);
    EXPECT_EQ(first.y - origin.y, 70);
}

TEST_F(CanvasTest, FitterSizesAListToItsRowsAndATextToItsWords) {
    auto& root = makeCanvas().sceneObject();
    auto& list = child(root, "list", {0, 0, 50, 10});
    threeRows(list);
    linear<VerticalLayoutGroup>(list, {2, 2, 3, 1}, 5, false, false);
    auto& fit = list.addComponent<ContentSizeFitter>();
    fit.verticalFit = FitMode::PreferredSize;
    // The rows state no minimum width, so the list shrinks from 50 to its side paddings, 2 + 2 =
    // 4, although it would prefer 40 + 4 = 44.
    fit.horizontalFit = FitMode::MinSize;
    auto& label = text(root, "label", {0, 0, 10, 10}, "Hello 你好");
    auto& labelFit = label.sceneObject().addComponent<ContentSizeFitter>();
    labelFit.horizontalFit = labelFit.verticalFit = FitMode::PreferredSize;
    frame();
    auto* rt = RectTransform::of(list);
    EXPECT_EQ(rt->rect().size(), (Vector2{4, 4 + 20 + 30 + 10 + 2 * 5}));
    // Axis 0 is the width and 1 the height. Padding and gaps count towards the minimum even when
    // the rows add nothing.
    EXPECT_EQ(minSize(*rt, 1), 4 + 2 * 5);  // the rows state no minimum
    EXPECT_EQ(preferredSize(*rt, 0), 44);
    // A copy, so the width from before the text change is still there to compare with at the end.
    auto size = label.rectTransform().rect().size();
    EXPECT_FLOAT_EQ(size.x, label.preferredWidth());
    EXPECT_FLOAT_EQ(size.y, label.preferredHeight());
    EXPECT_GT(size.x, 40);
    // A longer text grows its rectangle on the next frame.
    label.setText("Hello 你好, and more");
    frame();
    EXPECT_GT(label.rectTransform().rect().width, size.x);
}

}  // namespace
}  // namespace canvas_test
