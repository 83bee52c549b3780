// Rectangles: the size and place that anchors, pivot, size delta and anchored position give in
// a parent, and how they follow the parent's resize.
#include <gtest/gtest.h>

#include <ostream>

#include "engine/canvas/rect_transform.h"
#include "engine/core/clock.h"
#include "engine/core/engine.h"

namespace {

using engine::Rect;
using engine::Vector2;
using engine::Vector3;
using engine::canvas::RectListener;
using engine::canvas::RectTransform;

// Checks how a rectangle is derived from its anchors, pivot and parent, with a table of placements
// and two tests for outside moves and change notices. No frame is run in these tests: setters are
// called and the results are read back at once, so size and position must be up to date on
// reading. A rectangle is given relative to its own pivot, while the local position is where that
// pivot lies in the parent's space. Change notices are the exception, as they go out when
// notifyIfChanged is called.
struct Case {
    const char* name;
    Vector2 anchorMin, anchorMax, pivot, sizeDelta, anchored;
    Rect rect;         // in its own space
    Vector2 position;  // local position in the parent (whose rect is 200 x 100 about its centre)
    Rect afterResize;  // own rect once the parent is 400 x 300
    Vector2 positionAfter;
};
// What ctest's list and a failure show of a case: its name, not its bytes.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

// Needs no canvas or screen; the test builds a bare engine world of its own for each case.
class RectTable : public ::testing::TestWithParam<Case> {};

TEST_P(RectTable, SizeAndPlaceInTheParentAndAfterItsResize) {
    const Case& c = GetParam();
    // Declared before the world, which is given its address, so that it is destroyed after it.
    engine::ManualClock clock;
    engine::Engine world(&clock);
    auto& parentObject = world.createObject("parent");
    auto& parent = parentObject.addComponent<RectTransform>();
    // Gives a parent rectangle from (-100, -50) to (100, 50), the corners that the expected
    // positions count from.
    parent.setSizeDelta({200, 100});
    auto& o = world.createObject("child", &parentObject);
    auto& rt = o.addComponent<RectTransform>();
    // The anchors are fractions of the parent's rectangle. Where the two differ on an axis, the
    // size delta is added to the stretch between them: in stretchedWithMargins the width is 200 -
    // 20 = 180 and the height 100 - 10 = 90. Where they coincide, it is the size itself.
    rt.setAnchorMin(c.anchorMin);
    rt.setAnchorMax(c.anchorMax);
    rt.setPivot(c.pivot);
    rt.setSizeDelta(c.sizeDelta);
    rt.setAnchoredPosition(c.anchored);
    // The rectangle starts at minus pivot times size: a 50 x 20 child with a centred pivot starts
    // at (-25, -10), and one with its pivot at the upper right starts at (-50, -20).
    EXPECT_EQ(rt.rect(), c.rect);
    // In lowerLeftCorner the anchor is the parent's corner (-100, -50), and the anchored position
    // (10, 5) leads to (-90, -45).
    EXPECT_EQ((Vector2{rt.localPosition.x, rt.localPosition.y}), c.position);
    // The child is not touched after this, so what changes below comes from the parent alone. Its
    // corner moves to (-200, -150), which takes lowerLeftCorner to (-190, -145) and keeps its
    // size, while a stretched child grows: 400 - 20 = 380 wide.
    parent.setSizeDelta({400, 300});
    EXPECT_EQ(rt.rect(), c.afterResize);
    EXPECT_EQ((Vector2{rt.localPosition.x, rt.localPosition.y}), c.positionAfter);
    // The anchored position is the setting and the local position the result, so a resize may
    // change the latter but not the former.
    EXPECT_EQ(rt.anchoredPosition(), c.anchored);
}

// The comparisons are exact, without a tolerance, which works because these inputs and results are
// whole numbers or halves that a float holds exactly. A new case with anchors such as 0.3 could
// fail on rounding alone.
INSTANTIATE_TEST_SUITE_P(Cases, RectTable,
                         ::testing::Values(Case{"centred",
                                                {0.5f, 0.5f},
                                                {0.5f, 0.5f},
                                                {0.5f, 0.5f},
                                                {50, 20},
                                                {0, 0},
                                                {-25, -10, 50, 20},
                                                {0, 0},
                                                {-25, -10, 50, 20},
                                                {0, 0}},
                                           Case{"lowerLeftCorner",
                                                {0, 0},
                                                {0, 0},
                                                {0, 0},
                                                {50, 20},
                                                {10, 5},
                                                {0, 0, 50, 20},
                                                {-90, -45},
                                                {0, 0, 50, 20},
                                                {-190, -145}},
                                           Case{"upperRightPivot",
                                                {1, 1},
                                                {1, 1},
                                                {1, 1},
                                                {50, 20},
                                                {-10, -5},
                                                {-50, -20, 50, 20},
                                                {90, 45},
                                                {-50, -20, 50, 20},
                                                {190, 145}},
                                           Case{"stretchedWithMargins",
                                                {0, 0},
                                                {1, 1},
                                                {0.5f, 0.5f},
                                                {-20, -10},
                                                {0, 0},
                                                {-90, -45, 180, 90},
                                                {0, 0},
                                                {-190, -145, 380, 290},
                                                {0, 0}},
                                           Case{"stretchedAcrossTopBand",
                                                {0, 1},
                                                {1, 1},
                                                {0.5f, 1},
                                                {0, 30},
                                                {0, 0},
                                                {-100, -30, 200, 30},
                                                {0, 50},
                                                {-200, -30, 400, 30},
                                                {0, 150}},
                                           Case{"leftColumnPivotLowerLeft",
                                                {0, 0},
                                                {0, 1},
                                                {0, 0},
                                                {40, 0},
                                                {5, 0},
                                                {0, 0, 40, 100},
                                                {-95, -50},
                                                {0, 0, 40, 300},
                                                {-195, -150}}),
                         [](const auto& p) { return std::string(p.param.name); });

// Counts the notices it gets. It is both a component and a listener, and the test registers it
// nowhere: being added to the object is enough for that object's rectangle to reach it.
struct Counter : engine::Component, RectListener {
    int changes = 0;
    void onRectTransformDimensionsChange() override { ++changes; }
};

TEST(Rect, LocalPositionWrittenFromOutsideMovesTheAnchoredPosition) {
    engine::ManualClock clock;
    engine::Engine world(&clock);
    auto& p = world.createObject("p").addComponent<RectTransform>();
    p.setSizeDelta({100, 100});
    auto& o = world.createObject("c", &p.sceneObject());
    auto& rt = o.addComponent<RectTransform>();
    rt.setAnchorMin({0, 0});
    rt.setAnchorMax({0, 0});
    // Writes the field directly, past the setters, so the anchored position has to be worked out
    // backwards from it. The anchor is the parent's corner (-50, -50), and (-40, -30) lies (10,
    // 20) from there.
    rt.localPosition = {-40, -30, 2};  // a script moving the transform itself
    EXPECT_EQ(rt.anchoredPosition(), (Vector2{10, 20}));
    p.setSizeDelta({200, 200});  // the anchor moves with the parent's corner
    // The new corner (-100, -100) plus the kept offset (10, 20) gives (-90, -80). The depth of 2
    // takes no part in the layout and must survive it.
    EXPECT_EQ(rt.localPosition, (Vector3{-90, -80, 2}));
    EXPECT_EQ(rt.anchoredPosition(), (Vector2{10, 20}));
    auto c = rt.worldCorners();
    // No size was set, and the corners show the 100 x 100 the child starts with: 50 to either side
    // of its centred pivot at (-90, -80).
    EXPECT_EQ(c[0], (Vector3{-140, -130, 2}));
    EXPECT_EQ(c[2], (Vector3{-40, -30, 2}));
}

TEST(Rect, ListenersHearOfChangedDimensionsOnce) {
    engine::ManualClock clock;
    engine::Engine world(&clock);
    auto& p = world.createObject("p").addComponent<RectTransform>();
    auto& o = world.createObject("c", &p.sceneObject());
    auto& rt = o.addComponent<RectTransform>();
    rt.setAnchorMin({0, 0});
    rt.setAnchorMax({1, 1});
    auto& counter = o.addComponent<Counter>();
    // The first call counts as a change, as no dimensions have been reported to the counter
    // before.
    rt.notifyIfChanged();
    EXPECT_EQ(counter.changes, 1);
    rt.notifyIfChanged();
    EXPECT_EQ(counter.changes, 1);  // nothing changed
    p.setSizeDelta({300, 100});     // the child stretches with its parent
    // The parent's resize alone is not what the test relies on: the child is asked again, and
    // compares its stretched rectangle with the one last reported.
    rt.notifyIfChanged();
    EXPECT_EQ(counter.changes, 2);
    // The rectangle is measured from its own pivot, so a move alters the local position but leaves
    // these numbers as they were.
    rt.setAnchoredPosition({5, 5});  // a move is no change of its own rectangle
    rt.notifyIfChanged();
    EXPECT_EQ(counter.changes, 2);
}

}  // namespace
