#pragma once
// The widgets on a canvas of the offscreen GL device, with the event system reading injected
// input, on the stepped clock. Pictures go to $TMPDIR/ambrel-canvas-pictures (prefix "ui-").
#include <string>
#include <vector>

#include "engine/canvas/event_system.h"
#include "tests/engine/canvas/canvas_fixture.h"

namespace ui_test {

using namespace canvas_test;

class UiTest : public CanvasTest {
  protected:
    explicit UiTest(int width = 64, int height = 64) : CanvasTest(width, height) {}
    void SetUp() override;
    void TearDown() override;

    // A widget of type W on a child of the canvas at (x, y, w, h) in screen pixels.
    template <class W>
    W& widget(const std::string& name, Rect r) {
        return child(root(), name, r).addComponent<W>();
    }
    engine::SceneObject& root() { return canvas_->sceneObject(); }

    // The mouse moved to (x, y) and its left button pressed and released, one frame each.
    void click(float x, float y);
    void press(float x, float y);
    void release();

    Canvas* canvas_ = nullptr;
    EventSystem* events_ = nullptr;
};

// The screen-space box of quads [first, last] of a mesh (vertices 4*first .. 4*last+3), for a
// widget whose rectangle's lower-left corner sits at (ox, oy) with its pivot there.
Rect quadBounds(const MeshBuilder& mesh, int first, int last, float ox = 0, float oy = 0);

}  // namespace ui_test
