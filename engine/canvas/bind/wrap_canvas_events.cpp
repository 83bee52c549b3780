/*
 * Gives scripts pointer events, the means to send them to handlers, the event system and the
 * scroll view. A script names a handler kind by a string; byKind turns that string into a handler
 * type with its member function and passes both to a lambda, which sends the event or looks for a
 * handler. The event system and scroll view take their properties from the tables in
 * CanvasProperties, which component registration also reads, so an entry added there reaches both
 * sides.
 */
#include <stdexcept>

#include "engine/canvas/bind/wrap_canvas_internal.h"
#include "engine/canvas/canvas_properties.h"
#include "engine/canvas/event_system.h"
#include "engine/canvas/scroll_view.h"
#include "engine/gfx/camera.h"
#include "engine/lua/bind.h"

namespace engine::canvas::detail {
namespace {

using lua::Class;
using lua::help;

// The handler kinds by the names scripts give them.
template <class F>
auto byKind(const std::string& kind, F&& f) {
    // The return type is deduced, so f must give the same type for every handler type, or the
    // branches do not compile together. Names match exactly, case included: "PointerClick" calls f
    // with PointerClickHandler and its onPointerClick. A new kind needs a branch here.
    if (kind == "PointerEnter")
        return f.template operator()<PointerEnterHandler>(&PointerEnterHandler::onPointerEnter);
    if (kind == "PointerExit")
        return f.template operator()<PointerExitHandler>(&PointerExitHandler::onPointerExit);
    if (kind == "PointerDown")
        return f.template operator()<PointerDownHandler>(&PointerDownHandler::onPointerDown);
    if (kind == "PointerUp")
        return f.template operator()<PointerUpHandler>(&PointerUpHandler::onPointerUp);
    if (kind == "PointerClick")
        return f.template operator()<PointerClickHandler>(&PointerClickHandler::onPointerClick);
    if (kind == "InitializePotentialDrag")
        return f.template operator()<InitializePotentialDragHandler>(
            &InitializePotentialDragHandler::onInitializePotentialDrag);
    if (kind == "BeginDrag")
        return f.template operator()<BeginDragHandler>(&BeginDragHandler::onBeginDrag);
    if (kind == "Drag") return f.template operator()<DragHandler>(&DragHandler::onDrag);
    if (kind == "EndDrag") return f.template operator()<EndDragHandler>(&EndDragHandler::onEndDrag);
    if (kind == "Scroll") return f.template operator()<ScrollHandler>(&ScrollHandler::onScroll);
    // A misspelt kind, such as "pointerClick", ends here before f has run, so no handler has been
    // called.
    throw std::invalid_argument("no pointer event kind '" + kind + "'");
}

}  // namespace

// Members bound with a getter lambda alone are for reading: pressEventCamera, rawPointerPress,
// pointerEnter and currentObject. Scripts can also set pointerPress and pointerDrag, which have a
// second lambda. The press camera is handed out as a Component, a conversion that needs the full
// Camera type and so the camera header.
void bindEventClasses(lua_State* L) {
    Class<PointerEvent>(L, "engine.PointerEvent")
        .ctor<>(help("A pointer event for scripts to send."))
        .property("pointerId", &PointerEvent::pointerId)
        .property("position", &PointerEvent::position)
        .property("delta", &PointerEvent::delta)
        .property("pressPosition", &PointerEvent::pressPosition)
        .property("scrollDelta", &PointerEvent::scrollDelta)
        .property("button", &PointerEvent::button)
        .property("clickCount", &PointerEvent::clickCount)
        .property("clickTime", &PointerEvent::clickTime)
        .property("dragging", &PointerEvent::dragging)
        .property("eligibleForClick", &PointerEvent::eligibleForClick)
        .property("useDragThreshold", &PointerEvent::useDragThreshold)
        .property("used", &PointerEvent::used)
        .property("pressEventCamera",
                  [](const PointerEvent& e) -> Component* { return e.pressEventCamera.get(); })
        .property(
            "pointerPress", [](const PointerEvent& e) { return e.pointerPress.get(); },
            [](PointerEvent& e, SceneObject* o) { e.pointerPress = o; })
        .property("rawPointerPress", [](const PointerEvent& e) { return e.rawPointerPress.get(); })
        .property(
            "pointerDrag", [](const PointerEvent& e) { return e.pointerDrag.get(); },
            [](PointerEvent& e, SceneObject* o) { e.pointerDrag = o; })
        .property("pointerEnter", [](const PointerEvent& e) { return e.pointerEnter.get(); })
        .property("currentObject",
                  [](const PointerEvent& e) { return e.pointerCurrentRaycast.object.get(); });

    // Scripts send an event of a kind ("PointerClick", "Drag", ...) to an object's handlers,
    // or up the chain to the nearest one.
    struct ExecuteEvents {};
    // An empty local type that only carries the static functions; no constructor is bound for it.
    Class<ExecuteEvents>(L, "engine.ExecuteEvents")
        .staticMethod(
            "Execute",
            [](SceneObject* o, std::shared_ptr<PointerEvent> e, const std::string& kind) {
                // The event is dereferenced below, so an empty pointer has to become an error
                // first.
                if (!e) throw std::invalid_argument("no pointer event");
                // H is the handler type byKind chose and fn its member function: for "Drag" they
                // are DragHandler and &DragHandler::onDrag. The captures are references, which is
                // fine because byKind calls the lambda before it returns.
                return byKind(kind, [&]<class H>(void (H::*fn)(PointerEvent&)) {
                    return execute<H>(o, *e, fn);
                });
            },
            help("Sends the event to the object's handlers of a kind (\"PointerClick\", \"Drag\", "
                 "...); whether one took it.",
                 {"target", "eventData", "kind"}))
        .staticMethod(
            "ExecuteHierarchy",
            [](SceneObject* o, std::shared_ptr<PointerEvent> e, const std::string& kind) {
                if (!e) throw std::invalid_argument("no pointer event");
                // The same choice of handler as in Execute, but the result is what
                // executeHierarchy returns. This difference is why byKind deduces its return type
                // from the lambda.
                return byKind(kind, [&]<class H>(void (H::*fn)(PointerEvent&)) {
                    return executeHierarchy<H>(o, *e, fn);
                });
            },
            help("Sends the event to the nearest handler of a kind at or above the object; the "
                 "object that took it, or nil.",
                 {"root", "eventData", "kind"}))
        .staticMethod(
            "GetEventHandler",
            [](SceneObject* o, const std::string& kind) {
                // No event is sent, so the member function goes unused and its parameter has no
                // name; it is there to fit the call byKind makes. An unknown kind still throws
                // rather than giving nil.
                return byKind(
                    kind, [&]<class H>(void (H::*)(PointerEvent&)) { return findHandler<H>(o); });
            },
            help("The nearest object at or above o with a handler of a kind, or nil.",
                 {"o", "kind"}));

    // IsPointerOverObject is bound twice under one name: without an argument it asks about pointer
    // -1, the mouse, and with one it passes the script's id on.
    Class<EventSystem>(L, "engine.EventSystem")
        .base<Component>()
        .staticProperty("current", [] { return EventSystem::current(); })
        .properties(CanvasProperties::eventSystem())
        .method(
            "IsPointerOverObject", [](const EventSystem& s) { return s.isPointerOverObject(-1); },
            help("Whether the mouse is over an object that takes the pointer."))
        .method("IsPointerOverObject", &EventSystem::isPointerOverObject,
                help("Whether that pointer (-1 the mouse, else a finger) is over an object.",
                     {"pointerId"}))
        .staticMethod(
            "RaycastObject", [](Vector2 screen) { return raycastAll(screen).object.get(); },
            help("The topmost object that takes the pointer at a screen point, or nil.",
                 {"screenPoint"}));

    Class<ScrollView>(L, "engine.ScrollView")
        .base<Component>()
        .properties(CanvasProperties::scrollView())
        .method("StopMovement", &ScrollView::stopMovement, help("Stops a gliding content."))
        .method(
            "AddValueChanged",
            [](ScrollView& s, std::function<void(Vector2)> f) {
                // Listeners are kept in the order they were added, and one added twice is stored
                // twice. The binding offers no removal of a single listener, only clearing the
                // whole list.
                s.onValueChanged.push_back(std::move(f));
            },
            help("Adds a listener of the normalized position.",
                 {"listener(position: engine.Vector2)"}))
        .method(
            "RemoveAllValueChanged", [](ScrollView& s) { s.onValueChanged.clear(); },
            help("Removes every listener of the normalized position."));

    lua::Module(L, "engine").enumeration<MovementType>().enumeration<InputButton>();
}

}  // namespace engine::canvas::detail
