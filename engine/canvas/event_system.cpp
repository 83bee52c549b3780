/*
 * Turns mouse and touch state into pointer events on canvas objects. In the Events phase the
 * current EventSystem places the canvases, then takes each pointer in turn: it raycasts at the new
 * position and runs the press, hover and drag steps, which call the handlers. What must last
 * between frames, such as the pressed, dragged and hovered objects and the click count, sits in
 * one PointerEvent per pointer id. Raycasts use the same hierarchy walk as drawing, so hits follow
 * the drawn order and the masks.
 */
#include "engine/canvas/event_system.h"

#include <algorithm>

#include "engine/canvas/canvas.h"
#include "engine/canvas/canvas_system.h"
#include "engine/canvas/graphic.h"
#include "engine/core/engine.h"
#include "engine/gfx/camera.h"
#include "engine/window/input.h"

namespace engine::canvas {
namespace {

// Event systems in the order they were last enabled, newest at the end. Disabled ones stay listed
// until destroyed, so readers must check each entry's state.
std::vector<EventSystem*>& systems() {
    static std::vector<EventSystem*> all;
    return all;
}

bool isAncestorOrSelf(const SceneObject* a, const SceneObject* of) {
    for (auto* p = of; p; p = p->parent())
        if (p == a) return true;
    return false;
}

}  // namespace

// Must be called from inside a catch block, since std::current_exception() is null elsewhere.
void reportHandlerFailure(const Component& c, const char* event) {
    Engine::reportException(std::current_exception(), c.where(event));
}

// Searches from the end of the walk, where the topmost graphics are, and returns the first hit.
// The result stays invalid if the screen point has no place on the canvas or nothing is struck.
RaycastResult raycastCanvas(Canvas& canvas, Vector2 screen) {
    RaycastResult hit;
    Vector2 p;
    if (!canvas.screenToCanvas(screen, p)) return hit;
    // Static to reuse its storage from call to call; collectItems() clears it first.
    static std::vector<CanvasItem> items;
    collectItems(canvas, items);
    for (int i = int(items.size()) - 1; i >= 0; --i) {
        const auto& it = items[std::size_t(i)];
        Graphic& g = *it.graphic;
        if (!g.raycastTarget() || !g.isActiveAndEnabled()) continue;
        // The point and the clip are both in the canvas root's space, so this test comes before
        // the point is taken into the graphic's own space.
        if (it.clipped && !it.clip.contains(p)) continue;
        auto inv = it.toCanvas.inverse();
        // A matrix without an inverse, as from a scale of zero, has flattened the graphic, so it
        // can't be hit.
        if (!inv) continue;
        const Vector3 local = inv->multiplyPoint3x4({p.x, p.y, 0});
        if (!g.raycast({local.x, local.y})) continue;
        hit.object = &g.sceneObject();
        hit.graphic = &g;
        hit.camera = canvas.camera();
        hit.screenPosition = screen;
        hit.sortingOrder = canvas.sortingOrder;
        // The position in the walk, counting the graphics that were passed over: a higher depth is
        // drawn later.
        hit.depth = i;
        return hit;
    }
    return hit;
}

// Canvases are drawn from the front of the sorted list, so the search starts at its back and stops
// at the first canvas that is hit.
RaycastResult raycastAll(Vector2 screen) {
    auto canvases = Canvas::sorted();
    for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
        auto hit = raycastCanvas(**it, screen);
        if (hit.valid()) return hit;
    }
    return {};
}

// The most recently enabled system that is still alive and active. If it is disabled, the one
// enabled before it takes over.
EventSystem* EventSystem::current() {
    auto& all = systems();
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if ((*it)->alive() && (*it)->isActiveAndEnabled()) return *it;
    return nullptr;
}

// The list holds raw pointers, so a system must leave it before its memory goes.
EventSystem::~EventSystem() {
    auto& all = systems();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

void EventSystem::awake() {
    hook_ =
        engine().phases().join(FramePhase::Events, PhaseOrder::pointer, "pointer events", [this] {
            // Each system joins the phase, but just the current one acts; otherwise one click
            // would be delivered once per system.
            if (current() == this) process();
        });
}

void EventSystem::onEnable() {
    auto& all = systems();
    // Removing the entry first avoids duplicates and moves a system that is enabled again to the
    // end, which makes it the current one.
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
    all.push_back(this);
}

void EventSystem::onDisable() {
    // Pointers held now end without their up: nothing is left pressed or hovered.
    for (auto& [id, e] : pointers_) enterAndExit(e, nullptr);
    pointers_.clear();
}

const PointerEvent* EventSystem::pointer(int id) const {
    auto it = pointers_.find(id);
    return it == pointers_.end() ? nullptr : &it->second;
}

bool EventSystem::isPointerOverObject(int id) const {
    auto* e = pointer(id);
    return e && e->pointerEnter.get() != nullptr;
}

// Finds the state of a pointer or creates it on first use, so an id seen once keeps its state
// until it is erased.
PointerEvent& EventSystem::data(int id) {
    auto [it, fresh] = pointers_.try_emplace(id);
    if (fresh) it->second.pointerId = id;
    return it->second;
}

void EventSystem::moveTo(PointerEvent& e, Vector2 position) {
    // The delta must be taken before the position is overwritten.
    e.delta = position - e.position;
    e.position = position;
    e.pointerCurrentRaycast = raycastAll(position);
    e.used = false;
}

void EventSystem::process() {
    // Canvases are placed for this frame's screen before anything is hit.
    if (auto* s = CanvasSystem::current()) s->layout();
    processTouches();
    processMouse();
}

void EventSystem::processMouse() {
    auto& in = input();
    const Vector2 pos{in.mouseX(), in.mouseY()};
    bool any = in.mousePresent();
    for (int b = 0; b < Input::kMouseButtons; ++b)
        any = any || in.mouseButton(b) || in.mouseButtonDown(b) || in.mouseButtonUp(b);
    // With no mouse and no button activity nothing is tracked, but once pointer -1 exists it is
    // updated each time.
    if (!any && pointers_.find(-1) == pointers_.end()) return;
    for (int b = 0; b < Input::kMouseButtons; ++b) {
        // Buttons 0, 1 and 2 become ids -1, -2 and -3, which can't collide with touches, whose ids
        // start at 0.
        const int id = -1 - b;
        // The right and middle buttons are tracked only once used.
        if (b > 0 && !in.mouseButtonDown(b) && pointers_.find(id) == pointers_.end()) continue;
        auto& e = data(id);
        e.button = InputButton(b);
        moveTo(e, pos);
        // Scrolling belongs to button 0's pointer alone, so one turn of the wheel isn't delivered
        // once per tracked button.
        e.scrollDelta = b == 0 ? Vector2{in.scrollX(), in.scrollY()} : Vector2{};
        processPress(e, in.mouseButtonDown(b), in.mouseButtonUp(b), false);
        // Hover follows the mouse through button 0's pointer; the pointers of the other buttons
        // change theirs at press and release.
        if (b == 0) processMove(e);
        processDrag(e);
        if (b == 0 && e.isScrolling())
            executeHierarchy<ScrollHandler>(e.pointerCurrentRaycast.object.get(), e,
                                            &ScrollHandler::onScroll);
    }
}

void EventSystem::processTouches() {
    for (const Touch& t : input().touches()) {
        const int id = int(t.id);
        if (id < 0) continue;  // the mouse's ids
        auto& e = data(id);
        const Vector2 pos{t.x, t.y};
        // A new touch starts where it lands, so moveTo() gives a delta of zero instead of a jump
        // from the default position.
        if (t.phase == TouchPhase::Began) e.position = pos;
        moveTo(e, pos);
        const bool released = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
        processPress(e, t.phase == TouchPhase::Began, released, true);
        if (released) {
            pointers_.erase(id);
            // erase() has destroyed what `e` refers to, and a lifted finger must not hover or drag
            // again.
            continue;
        }
        processMove(e);
        processDrag(e);
    }
}

// Press and release are separate tests, so a button that goes down and up within one frame runs
// both parts, in that order.
void EventSystem::processPress(PointerEvent& e, bool pressed, bool released, bool touch) {
    SceneObject* current = e.pointerCurrentRaycast.object.get();
    if (pressed) {
        e.eligibleForClick = true;
        e.delta = {};
        e.dragging = false;
        e.useDragThreshold = true;
        e.pressPosition = e.position;
        e.pointerPressRaycast = e.pointerCurrentRaycast;
        if (touch || e.pointerEnter.get() != current) enterAndExit(e, current);
        // The down handler runs before the click count and the pressed object are updated, so it
        // still sees those of the previous press.
        SceneObject* pressedObject =
            executeHierarchy<PointerDownHandler>(current, e, &PointerDownHandler::onPointerDown);
        // An object that handles clicks but not downs still counts as pressed, so repeated clicks
        // on it can be counted.
        if (!pressedObject) pressedObject = findHandler<PointerClickHandler>(current);
        const double now = engine().time().time;
        if (pressedObject && pressedObject == e.lastPress.get()) {
            // The time runs from press to press. If multiClickTime were 0.3, a second press on the
            // same object after 0.2 s would give 2, and one after 0.5 s would start again at 1.
            e.clickCount = now - e.clickTime < multiClickTime ? e.clickCount + 1 : 1;
        } else {
            e.clickCount = 1;
        }
        e.clickTime = now;
        e.pointerPress = pressedObject;
        e.pointerClick = findHandler<PointerClickHandler>(current);
        e.rawPointerPress = current;
        e.pressEventCamera = e.pointerCurrentRaycast.camera;
        e.pointerDrag = findHandler<DragHandler>(current);
        if (auto* d = e.pointerDrag.get())
            execute<InitializePotentialDragHandler>(
                d, e, &InitializePotentialDragHandler::onInitializePotentialDrag);
    }
    if (released) {
        SceneObject* press = e.pointerPress.get();
        execute<PointerUpHandler>(press, e, &PointerUpHandler::onPointerUp);
        SceneObject* clickHandler = findHandler<PointerClickHandler>(current);
        // A click needs the same click handler under the pointer at press and at release. Pressing
        // one button and releasing over another sends the first its up and neither a click.
        if (clickHandler && clickHandler == e.pointerClick.get() && e.eligibleForClick)
            execute<PointerClickHandler>(clickHandler, e, &PointerClickHandler::onPointerClick);
        e.pointerClick = nullptr;
        e.eligibleForClick = false;
        // Kept for the next press, which compares its object with this one to count clicks.
        e.lastPress = e.pointerPress;
        e.pointerPress = nullptr;
        e.rawPointerPress = nullptr;
        // Sent after up and click, and before pointerDrag is cleared, as that names the receiver.
        if (e.dragging) execute<EndDragHandler>(e.pointerDrag.get(), e, &EndDragHandler::onEndDrag);
        e.dragging = false;
        e.pointerDrag = nullptr;
        // A finger that left hovers nothing; the mouse goes on hovering what is under it.
        if (touch)
            enterAndExit(e, nullptr);
        else if (current != e.pointerEnter.get())
            enterAndExit(e, current);
    }
}

void EventSystem::processMove(PointerEvent& e) {
    SceneObject* target = e.pointerCurrentRaycast.object.get();
    if (target != e.pointerEnter.get()) enterAndExit(e, target);
}

void EventSystem::processDrag(PointerEvent& e) {
    auto* drag = e.pointerDrag.get();
    if (!drag || !e.isPointerMoving()) return;
    if (!e.dragging) {
        const Vector2 d = e.pressPosition - e.position;
        const float t = float(pixelDragThreshold);
        // Compares squares to spare the root. With a threshold of 10, an offset of (6, 8) gives
        // 100 >= 100 and begins the drag. The offset runs from the press position, so slow
        // movement adds up over frames.
        if (!e.useDragThreshold || d.x * d.x + d.y * d.y >= t * t) {
            execute<BeginDragHandler>(drag, e, &BeginDragHandler::onBeginDrag);
            e.dragging = true;
        }
    }
    if (!e.dragging) return;
    // Dragging takes the press: the object that got the down hears its up now and no click.
    if (e.pointerPress.get() != drag) {
        // An object that is both pressed and dragged skips this: it keeps its press and hears its
        // up at release.
        execute<PointerUpHandler>(e.pointerPress.get(), e, &PointerUpHandler::onPointerUp);
        e.eligibleForClick = false;
        e.pointerPress = nullptr;
        e.pointerClick = nullptr;
        e.rawPointerPress = nullptr;
    }
    // Read again because the handlers called above may have changed it. The frame that begins a
    // drag also sends the first onDrag.
    if (auto* d = e.pointerDrag.get()) execute<DragHandler>(d, e, &DragHandler::onDrag);
}

// Moves the hover from the old object to `target`, telling their ancestors too. Going from button
// A to button B in the same panel, A hears exit and B hears enter, while the panel and all above
// it hear nothing.
void EventSystem::enterAndExit(PointerEvent& e, SceneObject* target) {
    SceneObject* old = e.pointerEnter.get();
    if (!target || !old) {
        // With either end missing there are no two chains to compare, so everything still listed
        // as hovered hears its exit. If there is a target, its whole chain is entered below.
        for (auto& h : e.hovered)
            execute<PointerExitHandler>(h.get(), e, &PointerExitHandler::onPointerExit);
        e.hovered.clear();
        if (!target) {
            e.pointerEnter = nullptr;
            return;
        }
    }
    if (old == target && target) return;
    // The objects both chains share keep being hovered.
    SceneObject* common = nullptr;
    // Climbs from the old object to the nearest one that also contains the target. It stays null
    // if they share no ancestor, and then both chains run to their roots.
    for (auto* p = old; p && !common; p = p->parent())
        if (isAncestorOrSelf(p, target)) common = p;
    for (auto* t = old; t && t != common; t = t->parent()) {
        execute<PointerExitHandler>(t, e, &PointerExitHandler::onPointerExit);
        // Taken off the list so that a later clearing doesn't send it a second exit.
        std::erase_if(e.hovered, [t](const Ref<SceneObject>& r) { return r.get() == t; });
    }
    e.pointerEnter = target;
    e.enterEventCamera = e.pointerCurrentRaycast.camera;
    // Enters run from the target upwards and stop below the shared ancestor. If the target is
    // itself an ancestor of the old object, none are sent.
    for (auto* t = target; t && t != common; t = t->parent()) {
        execute<PointerEnterHandler>(t, e, &PointerEnterHandler::onPointerEnter);
        e.hovered.emplace_back(t);
    }
}

}  // namespace engine::canvas
