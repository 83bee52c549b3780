// The scroll view dragged by the injected mouse on the stepped clock: the content follows the
// pointer from where the drag began, glides on and slows down when let go, stays inside the
// viewport when clamped, springs back when elastic, and reports its normalized position.
#include <cmath>

#include "engine/canvas/event_system.h"
#include "engine/canvas/mask.h"
#include "engine/canvas/scroll_view.h"
#include "tests/engine/canvas/canvas_fixture.h"

namespace canvas_test {
namespace {

class ScrollViewTest : public CanvasTest {
  protected:
    void SetUp() override {
        CanvasTest::SetUp();
        world->createObject("events").addComponent<EventSystem>().pixelDragThreshold = 10;
        auto& root = makeCanvas().sceneObject();
        auto& viewObject = image(root, "view", {0, 0, 64, 64}, {0.2f, 0.2f, 0.2f, 1}).sceneObject();
        viewObject.addComponent<Mask>();
        // A list of five rows of 32 units, 160 high, hanging from the viewport's top edge.
        auto& contentObject = world->createObject("content", &viewObject);
        auto& c = contentObject.addComponent<RectTransform>();
        c.setAnchorMin({0, 1});
        c.setAnchorMax({1, 1});
        c.setPivot({0.5f, 1});
        c.setSizeDelta({0, 160});
        const Color colours[5] = {
            {1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 0, 1}, {0, 1, 1, 1}};
        for (int i = 0; i < 5; ++i) {
            auto& row = image(contentObject, "row", {0, 0, 64, 30}, colours[i]);
            auto& rt = row.rectTransform();
            rt.setAnchorMin({0, 1});
            rt.setAnchorMax({0, 1});
            rt.setPivot({0, 1});
            rt.setAnchoredPosition({0, -32.0f * float(i)});
        }
        view = &viewObject.addComponent<ScrollView>();
        view->content = &c;
        view->horizontal = false;
        view->onValueChanged.push_back([this](Vector2 p) { reported.push_back(p.y); });
        content = &c;
        frame();
    }
    float y() const { return content->anchoredPosition().y; }
    void drag(std::initializer_list<float> ys, bool release = true) {
        engine::inject::mouseMove(32, 20);
        frame();
        engine::inject::mouseButton(0, true);
        frame();
        for (float to : ys) {
            engine::inject::mouseMove(32, to);
            frame();
        }
        if (!release) return;
        engine::inject::mouseButton(0, false);
        frame();
    }

    ScrollView* view = nullptr;
    RectTransform* content = nullptr;
    std::vector<float> reported;
};

TEST_F(ScrollViewTest, ContentFollowsTheDragFromWhereItBegan) {
    view->inertia = false;
    EXPECT_FLOAT_EQ(view->verticalNormalizedPosition(), 1);  // at the top
    drag({25, 31, 40, 50}, false);
    // The drag began at 31 (beyond the threshold of 10 from 20): the content moved 19.
    EXPECT_FLOAT_EQ(y(), 19);
    save("scroll-dragged");
    auto px = screen();
    // The first row (red, 30 high) is 11 rows in view, then the gap, then the green row.
    EXPECT_TRUE(near(at(px, 32, 54), {255, 0, 0, 255}));
    EXPECT_TRUE(near(at(px, 32, 52), {51, 51, 51, 255}));
    EXPECT_TRUE(near(at(px, 32, 50), {0, 255, 0, 255}));
    EXPECT_TRUE(near(at(px, 32, 21), {0, 255, 0, 255}));
    EXPECT_NEAR(view->verticalNormalizedPosition(), 1 - 19.0f / 96, 1e-5);
    ASSERT_FALSE(reported.empty());
    EXPECT_NEAR(reported.back(), 1 - 19.0f / 96, 1e-5);
    engine::inject::mouseButton(0, false);
    frame();
    frame();
    EXPECT_FLOAT_EQ(y(), 19);  // no inertia: it stays where it was let go
}

TEST_F(ScrollViewTest, InertiaGlidesOnAndSlowsDownByTheDecelerationRate) {
    view->decelerationRate = 0.1f;
    drag({31, 36, 41, 46});  // 5 units a frame of 1/30 s
    const float released = y();
    ASSERT_GT(view->velocity.y, 0);
    std::vector<float> speeds;
    for (int i = 0; i < 10; ++i) {
        const float before = y();
        frame();
        speeds.push_back(y() - before);
    }
    EXPECT_GT(y(), released);
    for (std::size_t i = 1; i < speeds.size(); ++i) {
        ASSERT_GT(speeds[i], 0) << i;
        // Each frame keeps 0.1^(1/30) of the speed.
        EXPECT_NEAR(speeds[i] / speeds[i - 1], std::pow(0.1f, 1.0f / 30), 1e-3) << i;
    }
    for (int i = 0; i < 200; ++i) frame();
    EXPECT_EQ(view->velocity, (Vector2{0, 0}));  // it comes to rest
}

TEST_F(ScrollViewTest, ClampedStopsAtTheEndAndElasticSpringsBack) {
    view->movementType = MovementType::Clamped;
    view->inertia = false;
    drag({31, 100, 200, 300});
    EXPECT_FLOAT_EQ(y(), 96);  // the content's bottom at the viewport's bottom
    EXPECT_FLOAT_EQ(view->verticalNormalizedPosition(), 0);

    content->setAnchoredPosition({0, 0});
    view->movementType = MovementType::Elastic;
    view->elasticity = 0.1f;
    drag({31, 100, 200, 300}, false);
    const float pulled = y();
    EXPECT_GT(pulled, 96);  // past the end, but it resists
    EXPECT_LT(pulled, 96 + 269);
    engine::inject::mouseButton(0, false);
    frame();
    for (int i = 0; i < 30; ++i) frame();  // a second
    EXPECT_NEAR(y(), 96, 0.5f);
    // Normalized positions move the content.
    view->setVerticalNormalizedPosition(0.5f);
    EXPECT_FLOAT_EQ(y(), 48);
}

}  // namespace
}  // namespace canvas_test

namespace canvas_test {
namespace {

TEST_F(ScrollViewTest, TheWheelScrollsBySensitivityAndClampsAtTheEnd) {
    view->movementType = MovementType::Clamped;
    view->scrollSensitivity = 30;
    engine::inject::mouseMove(32, 32);
    frame();
    engine::inject::scroll(0, -1);  // the wheel towards the user: further down the list
    frame();
    EXPECT_FLOAT_EQ(y(), 30);
    for (int i = 0; i < 5; ++i) {
        engine::inject::scroll(0, -1);
        frame();
    }
    EXPECT_FLOAT_EQ(y(), 96);
    engine::inject::scroll(0, 1);
    frame();
    EXPECT_FLOAT_EQ(y(), 66);
}

}  // namespace
}  // namespace canvas_test
