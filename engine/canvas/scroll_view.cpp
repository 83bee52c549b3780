/*
 * Moves a content rectangle behind a viewport by drag, wheel, inertia and spring. Each input path
 * refreshes the bounds of both in the viewport's space, proposes an anchored position, corrects it
 * with calculateOffset() as the movement type asks, and applies it through
 * setContentAnchoredPosition(). lateUpdate() then carries on the motion once the drag is over,
 * measures the velocity while it lasts, and reports changes to the listeners. The bounds are a
 * cache, so updateBounds() has to run after a move and before the next offset is worked out.
 */
#include "engine/canvas/scroll_view.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/canvas/canvas.h"
#include "engine/core/engine.h"
#include "engine/gfx/camera.h"

namespace engine::canvas {
namespace {

float axisOf(Vector2 v, int axis) {
    return axis == 0 ? v.x : v.y;
}
void setAxis(Vector2& v, int axis, float x) {
    (axis == 0 ? v.x : v.y) = x;
}

// How far the content may show past its edge when the pointer has pulled it `over` units: it
// follows less and less and never reaches viewSize. With a view of 100, a pull of 100 gives about
// 35.5.
float rubberDelta(float over, float viewSize) {
    if (viewSize <= 0) return 0;
    return (1 - 1 / (std::fabs(over) * 0.55f / viewSize + 1)) * viewSize * (over < 0 ? -1.f : 1.f);
}

// A critically damped spring towards `target`: reaches it in about `smoothTime` seconds
// without overshooting.
float smoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2 / smoothTime;
    const float x = omega * dt;
    const float e = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
    const float change = current - target;
    const float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * e;
    float out = target + (change + temp) * e;
    // True when the step went past the target; the value then stops there and the velocity becomes
    // 0.
    if ((target - current > 0) == (out > target)) {
        out = target;
        velocity = dt > 0 ? (out - target) / dt : 0;
    }
    return out;
}

}  // namespace

void ScrollView::awake() {
    // The drag handlers dereference viewRect(), which falls back to this object's own rectangle,
    // so there has to be one.
    if (!RectTransform::of(sceneObject())) sceneObject().addComponent<RectTransform>();
    resolvePaths();
}

// Fills only references that are still empty, so one set directly wins over its path. A path that
// finds nothing leaves the reference empty.
void ScrollView::resolvePaths() {
    if (!content && !contentPath_.empty())
        if (auto* o = sceneObject().find(contentPath_)) content = RectTransform::of(*o);
    if (!viewport && !viewportPath_.empty())
        if (auto* o = sceneObject().find(viewportPath_)) viewport = RectTransform::of(*o);
}

RectTransform* ScrollView::viewRect() const {
    if (auto* v = viewport.get()) return v;
    return RectTransform::of(sceneObject());
}

void ScrollView::onDisable() {
    dragging_ = scrolling_ = false;
    velocity = {};
}

void ScrollView::updateBounds() {
    auto* view = viewRect();
    auto* c = content.get();
    if (!view) return;
    const Rect vr = view->rect();
    viewBounds_ = {vr.min(), vr.max()};
    if (!c) {
        contentBounds_ = {};
        return;
    }
    // The content's corners in the viewport's space.
    auto inv = view->localToWorldMatrix().inverse();
    // A viewport scaled to zero has no inverse; the content bounds then keep their last values.
    if (!inv) return;
    Vector2 lo{std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
    Vector2 hi{-lo.x, -lo.y};
    for (auto p : c->worldCorners()) {
        const Vector3 q = inv->multiplyPoint3x4(p);
        lo = {std::min(lo.x, q.x), std::min(lo.y, q.y)};
        hi = {std::max(hi.x, q.x), std::max(hi.y, q.y)};
    }
    Vector2 size = hi - lo, centre = (lo + hi) * 0.5f;
    // Content smaller than the view is treated as if it filled it, with the spare room spread by
    // the pivot. For a view from 0 to 100 and content from 60 to 100 with pivot 1, the centre
    // moves from 80 to 50 and the bounds become 0 to 100, so the content rests at the top.
    const Vector2 excess = viewBounds_.size() - size;
    const Vector2 pivot = c->pivot();
    if (excess.x > 0) {
        centre.x -= excess.x * (pivot.x - 0.5f);
        size.x = viewBounds_.size().x;
    }
    if (excess.y > 0) {
        centre.y -= excess.y * (pivot.y - 0.5f);
        size.y = viewBounds_.size().y;
    }
    contentBounds_ = {centre - size * 0.5f, centre + size * 0.5f};
}

// The correction to add after a move by `delta` so that no gap shows between content and view.
// With a view from 0 to 100 and content from 0 to 300, a delta of 20 gives -20 and a delta of -250
// gives 50. Gaps up to 0.001 are ignored, so rounding does not cause endless small corrections.
Vector2 ScrollView::calculateOffset(Vector2 delta) const {
    Vector2 offset{};
    if (movementType == MovementType::Unrestricted) return offset;
    Vector2 mn = contentBounds_.min, mx = contentBounds_.max;
    if (horizontal) {
        mn.x += delta.x;
        mx.x += delta.x;
        const float maxOffset = viewBounds_.max.x - mx.x, minOffset = viewBounds_.min.x - mn.x;
        if (minOffset < -0.001f)
            offset.x = minOffset;
        else if (maxOffset > 0.001f)
            offset.x = maxOffset;
    }
    if (vertical) {
        mn.y += delta.y;
        mx.y += delta.y;
        const float maxOffset = viewBounds_.max.y - mx.y, minOffset = viewBounds_.min.y - mn.y;
        if (maxOffset > 0.001f)
            offset.y = maxOffset;
        else if (minOffset < -0.001f)
            offset.y = minOffset;
    }
    return offset;
}

void ScrollView::setContentAnchoredPosition(Vector2 p) {
    auto* c = content.get();
    if (!c) return;
    const Vector2 now = c->anchoredPosition();
    // An axis that does not scroll keeps its present value, whatever the caller worked out.
    if (!horizontal) p.x = now.x;
    if (!vertical) p.y = now.y;
    if (p != now) {
        c->setAnchoredPosition(p);
        updateBounds();
    }
}

void ScrollView::onInitializePotentialDrag(PointerEvent& e) {
    if (e.button != InputButton::Left) return;
    // A press stops content that is still coasting, even if no drag follows.
    velocity = {};
}

void ScrollView::onBeginDrag(PointerEvent& e) {
    if (e.button != InputButton::Left || !isActiveAndEnabled() || !content) return;
    updateBounds();
    pointerStart_ = {};
    // Measured in the viewport's space, which stays still while the content moves under the
    // pointer.
    screenPointToLocalPointInRectangle(*viewRect(), e.position, e.pressEventCamera.get(),
                                       pointerStart_);
    contentStart_ = content->anchoredPosition();
    dragging_ = true;
}

void ScrollView::onEndDrag(PointerEvent& e) {
    if (e.button != InputButton::Left) return;
    dragging_ = false;
}

void ScrollView::onDrag(PointerEvent& e) {
    if (!dragging_ || e.button != InputButton::Left || !isActiveAndEnabled() || !content) return;
    Vector2 local;
    if (!screenPointToLocalPointInRectangle(*viewRect(), e.position, e.pressEventCamera.get(),
                                            local))
        return;
    updateBounds();
    // Worked out from the start of the drag and not from the last event, so corrections and
    // rounding do not add up.
    Vector2 position = contentStart_ + (local - pointerStart_);
    const Vector2 offset = calculateOffset(position - content->anchoredPosition());
    position += offset;
    // The offset has already put the content back at its edge; this lets it out again by the
    // damped amount.
    if (movementType == MovementType::Elastic) {
        if (offset.x != 0) position.x -= rubberDelta(offset.x, viewBounds_.size().x);
        if (offset.y != 0) position.y -= rubberDelta(offset.y, viewBounds_.size().y);
    }
    setContentAnchoredPosition(position);
}

void ScrollView::onScroll(PointerEvent& e) {
    if (!isActiveAndEnabled() || !content) return;
    updateBounds();
    Vector2 delta = e.scrollDelta;
    // The wheel's up shows what is above: the content moves down.
    delta.y *= -1;
    // With one scrolling axis, the stronger wheel direction drives it, so a sideways wheel also
    // scrolls a vertical list.
    if (vertical && !horizontal) {
        if (std::fabs(delta.x) > std::fabs(delta.y)) delta.y = delta.x;
        delta.x = 0;
    }
    if (horizontal && !vertical) {
        if (std::fabs(delta.y) > std::fabs(delta.x)) delta.x = delta.y;
        delta.y = 0;
    }
    if (dragging_) scrolling_ = true;
    Vector2 position = content->anchoredPosition() + delta * scrollSensitivity;
    // Elastic content may go past its edge here; lateUpdate() springs it back.
    if (movementType == MovementType::Clamped)
        position += calculateOffset(position - content->anchoredPosition());
    setContentAnchoredPosition(position);
    updateBounds();
}

void ScrollView::lateUpdate() {
    auto* c = content.get();
    if (!c) return;
    updateBounds();
    const float dt = engine().time().deltaTime;
    // With no move proposed, this is how far the content is out of place now.
    const Vector2 offset = calculateOffset({});
    if (!dragging_ && (offset != Vector2{} || velocity != Vector2{})) {
        Vector2 position = c->anchoredPosition();
        for (int axis = 0; axis < 2; ++axis) {
            float v = axisOf(velocity, axis);
            if (movementType == MovementType::Elastic && axisOf(offset, axis) != 0) {
                const float here = axisOf(position, axis);
                setAxis(position, axis,
                        smoothDamp(here, here + axisOf(offset, axis), v,
                                   scrolling_ ? elasticity * 3 : elasticity, dt));
                if (std::fabs(v) < 1) v = 0;
            } else if (inertia) {
                // decelerationRate is the share of the velocity left after one second, whatever
                // the frame rate: at 0.25, half is left after 0.5 s. Below 1 unit per second the
                // motion stops.
                v *= std::pow(decelerationRate, dt);
                if (std::fabs(v) < 1) v = 0;
                setAxis(position, axis, axisOf(position, axis) + v * dt);
            } else {
                v = 0;
            }
            setAxis(velocity, axis, v);
        }
        if (movementType == MovementType::Clamped) {
            updateBounds();
            position += calculateOffset(position - c->anchoredPosition());
        }
        setContentAnchoredPosition(position);
    }
    // Follows the drag's speed so that the content coasts on release. The blend smooths uneven
    // frames: at dt 0.02 the new speed counts for 0.2. It needs prevPosition_ from the last frame,
    // so it comes before the update below.
    if (dragging_ && inertia && dt > 0) {
        const Vector2 now = (c->anchoredPosition() - prevPosition_) / dt;
        velocity = Vector2::lerp(velocity, now, std::min(1.0f, dt * 10));
    }
    if (!hasPrev_ || viewBounds_ != prevViewBounds_ || contentBounds_ != prevContentBounds_ ||
        c->anchoredPosition() != prevPosition_) {
        // The first pass only records the starting state; listeners hear of later changes.
        const bool first = !hasPrev_;
        prevPosition_ = c->anchoredPosition();
        prevViewBounds_ = viewBounds_;
        prevContentBounds_ = contentBounds_;
        hasPrev_ = true;
        if (!first) {
            const Vector2 n = normalizedPosition();
            // A copy, so a listener may add or remove listeners during the calls.
            auto listeners = onValueChanged;
            for (auto& f : listeners)
                if (f) f(n);
        }
    }
    scrolling_ = false;
}

// 0 is the left or bottom end, 1 the right or top. With a view from 0 to 100 and content from -50
// to 250, the result is 50 / 200 = 0.25. Content that fits has nothing to divide by, so it gives 0
// or 1.
Vector2 ScrollView::normalizedPosition() {
    updateBounds();
    Vector2 out;
    for (int axis = 0; axis < 2; ++axis) {
        const float csize = axisOf(contentBounds_.size(), axis);
        const float vsize = axisOf(viewBounds_.size(), axis);
        const float vmin = axisOf(viewBounds_.min, axis), cmin = axisOf(contentBounds_.min, axis);
        if (csize <= vsize)
            setAxis(out, axis, vmin > cmin ? 1.f : 0.f);
        else
            setAxis(out, axis, (vmin - cmin) / (csize - vsize));
    }
    return out;
}

void ScrollView::setNormalizedPosition(Vector2 p) {
    setNormalized(p.x, 0);
    setNormalized(p.y, 1);
}

void ScrollView::setNormalized(float value, int axis) {
    auto* c = content.get();
    if (!c) return;
    updateBounds();
    const float hidden = axisOf(contentBounds_.size(), axis) - axisOf(viewBounds_.size(), axis);
    // The inverse of normalizedPosition(): for 0.25 with 200 hidden and the view starting at 0,
    // the content's lower edge should lie at -50.
    const float wantMin = axisOf(viewBounds_.min, axis) - value * hidden;
    Vector2 ap = c->anchoredPosition();
    const float next = axisOf(ap, axis) + wantMin - axisOf(contentBounds_.min, axis);
    if (std::fabs(axisOf(ap, axis) - next) > 0.01f) {
        setAxis(ap, axis, next);
        c->setAnchoredPosition(ap);
        // Otherwise leftover inertia would carry the content away from the place just set.
        setAxis(velocity, axis, 0);
        updateBounds();
    }
}

}  // namespace engine::canvas
