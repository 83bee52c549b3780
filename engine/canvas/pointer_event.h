#pragma once
// What the event system tells a pointer's handlers, and the handler kinds. A component that
// derives from a handler kind receives that kind of event; each event goes to the nearest
// object up the parent chain from the one under the pointer that has an enabled component of
// that kind, and there to every such component. So a click-only handler above a down-only
// handler gets the click, and the down stops at the lower one.
//
// Positions are screen pixels, origin lower left. Scripts can make a pointer event and call a
// component's handlers with it.
#include <vector>

#include "engine/core/enum_names.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/scene_object.h"

namespace engine {
class Camera;
}

namespace engine::canvas {

class Graphic;

enum class InputButton { Left = 0, Right = 1, Middle = 2 };
constexpr EnumNames<InputButton, 3> enumNames(InputButton) {
    return {"InputButton",
            {{{"Left", InputButton::Left},
              {"Right", InputButton::Right},
              {"Middle", InputButton::Middle}}}};
}

// A hit of a raycast: the graphic's object, the camera that saw it (nullptr: an overlay), and
// where in the canvas's order it lies (higher: drawn later, on top).
struct RaycastResult {
    Ref<SceneObject> object;
    Ref<Graphic> graphic;
    Ref<Camera> camera;
    Vector2 screenPosition;
    int sortingOrder = 0;
    int depth = 0;
    bool valid() const { return object.get() != nullptr; }
};

class PointerEvent {
  public:
    int pointerId = -1;
    Vector2 position, delta, pressPosition, scrollDelta;
    InputButton button = InputButton::Left;
    int clickCount = 0;
    double clickTime = 0;
    // The camera that saw the press (and the enter): what screen-to-local conversions of the
    // handlers use; nullptr for an overlay canvas.
    Ref<Camera> pressEventCamera, enterEventCamera;
    Ref<SceneObject> pointerEnter;
    // The object that got the down (or, when nothing handles down, the click handler there).
    Ref<SceneObject> pointerPress;
    Ref<SceneObject> lastPress;
    // What was under the pointer at the press, handler or not.
    Ref<SceneObject> rawPointerPress;
    Ref<SceneObject> pointerDrag;
    // The nearest click handler above what was pressed: an up over something whose nearest
    // click handler is the same one is a click, sent to it.
    Ref<SceneObject> pointerClick;
    RaycastResult pointerCurrentRaycast, pointerPressRaycast;
    std::vector<Ref<SceneObject>> hovered;
    bool eligibleForClick = false;
    bool dragging = false;
    bool useDragThreshold = true;
    // A handler may mark the event used; the event system does not look at it.
    bool used = false;

    bool isPointerMoving() const { return delta.x * delta.x + delta.y * delta.y > 0; }
    bool isScrolling() const {
        return scrollDelta.x * scrollDelta.x + scrollDelta.y * scrollDelta.y > 0;
    }
};

struct PointerEnterHandler {
    virtual ~PointerEnterHandler() = default;
    static constexpr const char* kEvent = "onPointerEnter";
    virtual void onPointerEnter(PointerEvent& e) = 0;
};
struct PointerExitHandler {
    virtual ~PointerExitHandler() = default;
    static constexpr const char* kEvent = "onPointerExit";
    virtual void onPointerExit(PointerEvent& e) = 0;
};
struct PointerDownHandler {
    virtual ~PointerDownHandler() = default;
    static constexpr const char* kEvent = "onPointerDown";
    virtual void onPointerDown(PointerEvent& e) = 0;
};
struct PointerUpHandler {
    virtual ~PointerUpHandler() = default;
    static constexpr const char* kEvent = "onPointerUp";
    virtual void onPointerUp(PointerEvent& e) = 0;
};
struct PointerClickHandler {
    virtual ~PointerClickHandler() = default;
    static constexpr const char* kEvent = "onPointerClick";
    virtual void onPointerClick(PointerEvent& e) = 0;
};
struct InitializePotentialDragHandler {
    virtual ~InitializePotentialDragHandler() = default;
    static constexpr const char* kEvent = "onInitializePotentialDrag";
    virtual void onInitializePotentialDrag(PointerEvent& e) = 0;
};
struct BeginDragHandler {
    virtual ~BeginDragHandler() = default;
    static constexpr const char* kEvent = "onBeginDrag";
    virtual void onBeginDrag(PointerEvent& e) = 0;
};
struct DragHandler {
    virtual ~DragHandler() = default;
    static constexpr const char* kEvent = "onDrag";
    virtual void onDrag(PointerEvent& e) = 0;
};
struct EndDragHandler {
    virtual ~EndDragHandler() = default;
    static constexpr const char* kEvent = "onEndDrag";
    virtual void onEndDrag(PointerEvent& e) = 0;
};
struct ScrollHandler {
    virtual ~ScrollHandler() = default;
    static constexpr const char* kEvent = "onScroll";
    virtual void onScroll(PointerEvent& e) = 0;
};

// The first object from `start` up the parent chain with an enabled component of kind H.
template <class H>
SceneObject* findHandler(SceneObject* start) {
    for (SceneObject* o = start; o; o = o->parent()) {
        if (o->destroyed()) return nullptr;
        for (std::size_t i = 0; i < o->componentCount(); ++i) {
            auto* c = o->component(i);
            if (c->alive() && c->isActiveAndEnabled() && dynamic_cast<H*>(c)) return o;
        }
    }
    return nullptr;
}

// Reports the exception in flight from handler `event` of `c`, naming the handler and the
// object, so that one failing handler costs only its own call.
void reportHandlerFailure(const Component& c, const char* event);

// Calls `fn` on every enabled component of kind H on `o`; false when there is none. Each call
// is guarded on its own: a handler that throws is reported and the others, and the event
// system's bookkeeping of the pointer, go on.
template <class H>
bool execute(SceneObject* o, PointerEvent& e, void (H::*fn)(PointerEvent&)) {
    if (!o || o->destroyed()) return false;
    std::vector<Ref<Component>> targets;
    for (std::size_t i = 0; i < o->componentCount(); ++i) {
        auto* c = o->component(i);
        if (c->alive() && c->isActiveAndEnabled() && dynamic_cast<H*>(c)) targets.emplace_back(c);
    }
    // A handler may destroy components, its own object's included: each is checked before
    // its call.
    for (auto& t : targets) {
        auto* c = t.get();
        if (!c) continue;
        try {
            (dynamic_cast<H*>(c)->*fn)(e);
        } catch (...) {
            reportHandlerFailure(*c, H::kEvent);
        }
    }
    return !targets.empty();
}

// execute() on the nearest handler up the chain; returns the object that handled it.
template <class H>
SceneObject* executeHierarchy(SceneObject* start, PointerEvent& e, void (H::*fn)(PointerEvent&)) {
    SceneObject* h = findHandler<H>(start);
    if (h) execute<H>(h, e, fn);
    return h;
}

}  // namespace engine::canvas
