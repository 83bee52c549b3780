/*
 * Gives each test its own canvas and event system, turns injected mouse input into stepped frames,
 * and measures the box around a run of mesh quads.
 */
#include "tests/ui/ui_fixture.h"

#include <algorithm>

#include "src/ui/ui_image.h"

namespace ui_test {

void UiTest::SetUp() {
    CanvasTest::SetUp();
    // Each test has a device of its own: the shaders of the last one are gone.
    Korvane::ui::UIImage::resetGreyShaders();
    events_ = &world->createObject("events").addComponent<EventSystem>();
    canvas_ = &makeCanvas();
}

void UiTest::TearDown() {
    Korvane::ui::UIImage::resetGreyShaders();
    CanvasTest::TearDown();
}

void UiTest::press(float x, float y) {
    engine::inject::mouseMove(x, y);
    // The move gets its own frame, so the pointer is already at (x, y) when the button goes down.
    frame();
    engine::inject::mouseButton(0, true);
    frame();
}

void UiTest::release() {
    engine::inject::mouseButton(0, false);
    frame();
}

void UiTest::click(float x, float y) {
    press(x, y);
    release();
}

Rect quadBounds(const MeshBuilder& mesh, int first, int last, float ox, float oy) {
    const auto& v = mesh.vertices();
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    // Both ends are inclusive: first 1 and last 2 read vertices 4 to 11, so the mesh must hold at
    // least 4 * last + 4.
    for (int i = 4 * first; i < 4 * last + 4; ++i) {
        x0 = std::min(x0, v[std::size_t(i)].x);
        y0 = std::min(y0, v[std::size_t(i)].y);
        x1 = std::max(x1, v[std::size_t(i)].x);
        y1 = std::max(y1, v[std::size_t(i)].y);
    }
    return Rect::minMax({x0 + ox, y0 + oy}, {x1 + ox, y1 + oy});
}

}  // namespace ui_test
