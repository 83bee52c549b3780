// Hot areas (catching the pointer, drawing nothing, never rebuilt), the scroll content's size
// and position notices, and the scroll view built from "mask" and "mask/content".
#include "src/ui/ui_hot_area.h"
#include "src/ui/ui_scroll.h"
#include "tests/support/log_capture.h"
#include "tests/ui/ui_fixture.h"

namespace ui_test {
namespace {

using Korvane::ui::UIHotArea;
using Korvane::ui::UIHotArea2;
using Korvane::ui::UIScrollContent;
using Korvane::ui::UIScrollView;

// Sits on an object beneath a hot area, where its count tells whether a click got through.
struct Clicked : engine::Component, PointerClickHandler {
    int clicks = 0;
    void onPointerClick(PointerEvent&) override { ++clicks; }
};

class AreasTest : public UiTest {
  protected:
    std::vector<std::string> log;
    // A null event would add "!" to the name, so a list of plain names also proves that the
    // callbacks got an event. The lambda keeps the bare pointer, so pass a string literal.
    Korvane::ui::PointerCallback noting(const char* what) {
        return {
            [this, what](PointerEvent* e) { log.push_back(std::string(what) + (e ? "" : "!")); }};
    }
};

TEST_F(AreasTest, HotAreaDrawsNothingAndCatchesThePointerAboveOthers) {
    background = {0, 0, 0, 1};
    auto& below = image(root(), "below", {0, 0, 64, 64}, {0, 0, 1, 1});
    auto& under = below.sceneObject().addComponent<Clicked>();
    auto& hot = widget<UIHotArea>("hot", {16, 16, 32, 32});
    frame();
    save("ui-hot-area");
    EXPECT_EQ(hot.mesh().currentVertCount(), 0);
    EXPECT_EQ(hot.rebuildCount(), 0);
    EXPECT_TRUE(near(at(32, 32), {0, 0, 255, 255}));  // the image below shows through
    click(32, 32);                                    // no callbacks: swallowed all the same
    EXPECT_EQ(under.clicks, 0);
    hot.pointerClick = noting("click");
    hot.pointerDown = noting("down");
    hot.pointerUp = noting("up");
    click(32, 32);
    // This point is outside the hot area, which covers 16 to 48 both ways, but inside the image
    // below. It accounts for the image's single click and adds nothing to the log.
    click(4, 4);
    EXPECT_EQ(log, (std::vector<std::string>{"down", "up", "click"}));
    EXPECT_EQ(under.clicks, 1);
}

TEST_F(AreasTest, ChangesRequestNoRebuild) {
    auto& hot = widget<UIHotArea2>("hot", {0, 0, 32, 32});
    frame();
    // The four changes come before a single frame, so a rebuild requested by one of them would
    // show in the count.
    hot.setColor({1, 0, 0, 1});
    hot.rectTransform().setSizeDelta({50, 40});
    hot.setAllDirty();
    hot.setVerticesDirty();
    frame();
    EXPECT_EQ(hot.rebuildCount(), 0);
    EXPECT_EQ(hot.mesh().currentVertCount(), 0);
}

TEST_F(AreasTest, SecondHotAreaReportsTheDrag) {
    auto& hot = widget<UIHotArea2>("hot", {0, 0, 64, 64});
    hot.pointerDown = noting("down");
    hot.pointerUp = noting("up");
    hot.pointerClick = noting("click");
    hot.beginDrag = noting("begin");
    hot.drag = noting("drag");
    hot.endDrag = noting("end");
    press(10, 10);
    // The two moves get a frame each and account for the two drag entries; the begin is reported
    // once, ahead of both.
    engine::inject::mouseMove(30, 10);
    frame();
    engine::inject::mouseMove(40, 10);
    frame();
    release();
    // The up lands on the object that got the down, so the event system also sends the click.
    EXPECT_EQ(log,
              (std::vector<std::string>{"down", "begin", "drag", "drag", "up", "click", "end"}));
}

TEST_F(AreasTest, DestroyedHotAreaLetsGoOfItsCallbacks) {
    auto& hot = widget<UIHotArea2>("hot", {0, 0, 64, 64});
    engine::Ref<UIHotArea2> ref(hot);
    // The local pointer is one owner and each lambda below holds a copy, so a use count of one at
    // the end means that both lambdas are gone.
    auto token = std::make_shared<int>(0);
    hot.pointerClick = {[token](PointerEvent*) {}};
    hot.drag = {[token](PointerEvent*) {}};
    hot.sceneObject().destroy();
    frame();
    EXPECT_FALSE(ref);
    EXPECT_EQ(token.use_count(), 1);
}

class ScrollTest : public UiTest {
  protected:
    // view "list" 40x40 with "mask" 40x40 and "mask/content" of the given size.
    UIScrollView& list(Vector2 content) {
        // The children must exist before the component is added, because the view looks for
        // "mask/content" during addComponent and not at a later frame.
        auto& l = child(root(), "list", {0, 0, 40, 40});
        auto& mask = child(l, "mask", {0, 0, 40, 40});
        contentObject = &child(mask, "content", {0, 0, content.x, content.y});
        return l.addComponent<UIScrollView>();
    }
    // Null until list() has run; a test that reads it must build the list first.
    engine::SceneObject* contentObject = nullptr;
};

TEST_F(ScrollTest, ViewIsBuiltFromMaskAndContentWithBothDirectionsOff) {
    auto& v = list({80, 80});  // larger already: not scrollable until its size changes
    auto* sv = v.scrollView();
    ASSERT_NE(sv, nullptr);
    // The inner scroll view sits on the mask object, not on the list object that carries
    // UIScrollView.
    EXPECT_EQ(&sv->sceneObject(), v.sceneObject().find("mask"));
    EXPECT_EQ(sv->content.get(), RectTransform::of(*contentObject));
    EXPECT_FLOAT_EQ(sv->decelerationRate, 0.1f);
    EXPECT_FALSE(sv->vertical);
    EXPECT_FALSE(sv->horizontal);
    ASSERT_NE(v.content(), nullptr);
    EXPECT_EQ(&v.content()->sceneObject(), contentObject);
    frame();
    EXPECT_FALSE(sv->vertical);
}

TEST_F(ScrollTest, DirectionsFollowTheContentSize) {
    auto& v = list({40, 40});
    auto* sv = v.scrollView();
    auto& content = *RectTransform::of(*contentObject);
    struct Row {
        Vector2 size;
        bool vertical, horizontal;
    };
    // The view is 40x40 and a direction is on only when the content is larger that way: 40x100
    // scrolls vertically, but its width of 40 does not count. No row has the creation size of
    // 40x40, which would give no size notice. The last row shows that both directions are switched
    // off again.
    const Row rows[] = {
        {{40, 100}, true, false},
        {{100, 100}, true, true},
        {{100, 40}, false, true},  // exactly as tall as the view: not vertical
        {{30, 20}, false, false},
    };
    for (const auto& r : rows) {
        content.setSizeDelta(r.size);
        frame();
        EXPECT_EQ(sv->vertical, r.vertical) << r.size.x << "x" << r.size.y;
        EXPECT_EQ(sv->horizontal, r.horizontal) << r.size.x << "x" << r.size.y;
    }
}

TEST_F(ScrollTest, SizeNoticesCompareWithTheCreationRectangle) {
    auto& o = child(root(), "c", {0, 0, 40, 40});
    auto& c = o.addComponent<UIScrollContent>();
    int notices = 0;
    c.onSizeChange->AddListener([&] { ++notices; });
    auto& rt = *RectTransform::of(o);
    // Three changes follow and two notices are expected. A comparison with the previous size would
    // give three; against the 40x40 of creation, the step back to 40x40 is no change.
    rt.setSizeDelta({40, 60});
    frame();
    EXPECT_EQ(notices, 1);
    rt.setSizeDelta({40, 40});  // back to the creation-time rectangle: no notice
    frame();
    EXPECT_EQ(notices, 1);
    rt.setSizeDelta({40, 60});
    frame();
    EXPECT_EQ(notices, 2);
}

TEST_F(ScrollTest, PositionNoticeOnlyWhileACallbackIsSet) {
    auto& o = child(root(), "c", {0, 0, 40, 40});
    auto& c = o.addComponent<UIScrollContent>();
    auto& rt = *RectTransform::of(o);
    int moves = 0;
    rt.setLocalPosition(rt.localPosition + Vector3{5, 0, 0});  // before any callback
    // This frame runs with no callback and must not mark the new position as seen, or the notice
    // expected below would be lost.
    frame();
    c.onPositionChange = {[&] { ++moves; }};
    frame();
    EXPECT_EQ(moves, 1) << "the earlier move is reported at the next frame";
    // Nothing moved since the notice, so a second one here would mean that the reported position
    // was not remembered.
    frame();
    EXPECT_EQ(moves, 1);
    rt.setLocalPosition(rt.localPosition + Vector3{0.000001f, 0, 0});  // closer than the limit
    frame();
    EXPECT_EQ(moves, 1);
    rt.setLocalPosition(rt.localPosition + Vector3{0, 1, 0});
    frame();
    EXPECT_EQ(moves, 2);
}

TEST_F(ScrollTest, DestroyedViewStopsListening) {
    auto& v = list({40, 40});
    auto* content = v.content();
    EXPECT_EQ(content->onSizeChange->listenerCount(), 1u);
    // Destroys the component alone, not its scene object, so the content can still be asked for
    // its listener count afterwards.
    v.destroy();
    frame();
    EXPECT_EQ(content->onSizeChange->listenerCount(), 0u);
}

TEST_F(ScrollTest, MissingStructureIsAClearError) {
    auto& l = child(root(), "list", {0, 0, 40, 40});
    child(l, "mask", {0, 0, 40, 40});
    // Must be in place before the component is added, as the message is logged during that call
    // and the log is read without a frame in between.
    testing_support::LogCapture log;
    l.addComponent<UIScrollView>();
    bool told = false;
    for (const auto& e : log.entries())
        told |= e.text.find("\"mask/content\"") != std::string::npos;
    // The search text includes the quotation marks, so the message has to quote the whole missing
    // path; a passing mention of the mask or the content is not enough.
    EXPECT_TRUE(told);
}

}  // namespace
}  // namespace ui_test
