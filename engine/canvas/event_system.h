#pragma once
// The event system: each frame (in the Events phase, after the input state) its input module
// reads the mouse and the touches of engine/window's input, finds what is under each pointer
// with the canvases' raycasters and sends the pointer events: enter and exit, down, up (to the
// object that got the down), click (an up over the object that got the down), initialize
// potential drag, begin drag (once the pointer moved `pixelDragThreshold` pixels from the
// press), drag, end drag, scroll.
//
// The raycaster of a canvas hits the topmost graphic under the point that is a pointer target:
// the last drawn, inside its rectangle and inside every mask above it. Graphics that are not
// pointer targets let it through to what lies below. Canvases are asked top first.
//
// One event system is current at a time (the last one enabled).
#include <map>
#include <vector>

#include "engine/canvas/pointer_event.h"
#include "engine/core/component.h"
#include "engine/core/frame_phases.h"

namespace engine::canvas {

class Canvas;

// The topmost pointer target of `canvas` at a screen point.
RaycastResult raycastCanvas(Canvas& canvas, Vector2 screen);
// The same over every canvas, top first.
RaycastResult raycastAll(Vector2 screen);

class EventSystem : public Component {
  public:
    int pixelDragThreshold = 10;
    // Clicks on the same object within this many seconds count up clickCount.
    double multiClickTime = 0.3;

    static EventSystem* current();

    // Reads the input and sends the events (the frame's Events phase calls it).
    void process();
    // The state of a pointer: -1, -2, -3 for the mouse's left, right and middle buttons,
    // touches by their id. nullptr when the pointer is not known.
    const PointerEvent* pointer(int id) const;
    bool isPointerOverObject(int id = -1) const;

    ~EventSystem() override;
    std::string typeName() const override { return "EventSystem"; }

  protected:
    void awake() override;
    void onEnable() override;
    void onDisable() override;

  private:
    PointerEvent& data(int id);
    void processMouse();
    void processTouches();
    void processPress(PointerEvent& e, bool pressed, bool released, bool touch);
    void processMove(PointerEvent& e);
    void processDrag(PointerEvent& e);
    void enterAndExit(PointerEvent& e, SceneObject* target);
    void moveTo(PointerEvent& e, Vector2 position);

    std::map<int, PointerEvent> pointers_;
    PhaseHandle hook_;
};

}  // namespace engine::canvas
