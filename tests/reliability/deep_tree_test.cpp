// A canvas tree far deeper than any screen, as a script can build it by parenting: frames cost
// no walk to the root per rectangle, and what changes still reaches the bottom.
#include <gtest/gtest.h>

#include "tests/support/canvas_fixture.h"

namespace {

using canvas_test::CanvasTest;
using engine::canvas::RectTransform;

class DeepTree : public CanvasTest {};

// 10,000 nested rectangles once took seconds a frame, each asking its parent's rectangle of the
// whole chain above. An unchanged frame now computes none of them, and a change at the top
// recomputes each once.
TEST_F(DeepTree, NestedRectanglesAreComputedOncePerChange) {
    constexpr int kDepth = 10000;
    auto& canvas = makeCanvas();
    engine::SceneObject* at = &canvas.sceneObject();
    std::vector<RectTransform*> chain;
    for (int i = 0; i < kDepth; ++i) {
        at = &world->createObject("n" + std::to_string(i), at);
        auto& rt = at->addComponent<RectTransform>();
        rt.setAnchorMin({0, 0});
        rt.setAnchorMax({1, 1});
        rt.setSizeDelta({0, 0});
        chain.push_back(&rt);
    }
    frame();
    EXPECT_EQ(chain.back()->rect().width, 64);

    const auto before = RectTransform::rectsComputed();
    frame();
    EXPECT_EQ(RectTransform::rectsComputed() - before, 0u) << "an unchanged frame";

    const auto beforeChange = RectTransform::rectsComputed();
    chain.front()->setSizeDelta({-10, -4});
    frame();
    EXPECT_LE(RectTransform::rectsComputed() - beforeChange, std::uint64_t(kDepth) + 8);
    EXPECT_EQ(chain.back()->rect().width, 54);
    EXPECT_EQ(chain.back()->rect().height, 60);

    // A leaf moved to the top of the canvas takes the canvas's size.
    chain.back()->sceneObject().setParent(&canvas.sceneObject());
    EXPECT_EQ(chain.back()->rect().width, 64);
    EXPECT_EQ(chain[kDepth - 2]->rect().width, 54);
}

}  // namespace
