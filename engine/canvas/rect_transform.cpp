/*
 * Works out a rectangle from its parent's size and its own anchors, pivot and size delta, and
 * keeps localPosition in step with it. Rectangles are cached under a stamp of change counters and
 * recomputed when next asked for. Setters store a value, bump the counters, then sync, which
 * places the object at its anchor reference plus anchored_. Code may also write localPosition
 * directly: written_ and lastReference_ remember the last placement, so the difference is taken
 * over as a new anchored position.
 */
#include "engine/canvas/rect_transform.h"

#include "engine/canvas/canvas_properties.h"
#include "engine/core/registry.h"
#include "engine/core/scene_object.h"
#include "engine/core/tree_walk.h"

namespace engine::canvas {

// Only the direct parent counts: under a plain transform, or at the top, there is no parent
// rectangle and its size is taken as zero.
RectTransform* RectTransform::parentRect() const {
    auto* p = sceneObject().parent();
    return p ? of(*p) : nullptr;
}

void RectTransform::awake() {
    // An object has one transform: a plain one made earlier (Transform::of on first use) gives
    // way to this one, which takes over its place, turn and scale.
    auto& o = sceneObject();
    for (std::size_t i = 0; i < o.componentCount(); ++i) {
        auto* c = o.component(i);
        if (c == this || !c->alive()) continue;
        if (auto* t = dynamic_cast<Transform*>(c)) {
            if (dynamic_cast<RectTransform*>(t)) continue;
            localPosition = t->localPosition;
            localRotation = t->localRotation;
            localScale = t->localScale;
            t->destroy();
        }
    }
    // Fields read from a file were set before this; place the object by them now.
    shapeChanged();
    sync();
}

// Rectangles below took their size from this one, so their caches must go stale.
void RectTransform::onDestroy() {
    shapeChanged();
    Transform::onDestroy();
}

RectTransform::Stamp RectTransform::now() const {
    return {shapeGeneration_, SceneObject::hierarchyGeneration(), ownShape_,
            sceneObject().parentChanges()};
}

// A leaf's change concerns no other rectangle, so it leaves shapeGeneration_ alone and other
// caches stay valid.
void RectTransform::shapeChanged() {
    ++ownShape_;
    if (sceneObject().childCount() > 0) ++shapeGeneration_;
}

// The result is relative to the pivot. With a parent 200 wide, anchors 0 to 1, sizeDelta -20 and
// pivot 0.5, the width is 180 and x is -90.
Rect RectTransform::computeRect(const Rect* parent) const {
    ++rectsComputed_;
    const Vector2 parentSize = parent ? parent->size() : Vector2{};
    const Vector2 size = Vector2::scale(parentSize, anchorMax_ - anchorMin_) + sizeDelta_;
    return {-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
}

Rect RectTransform::rect() const {
    if (rectStamp_ == now()) return rect_;
    // Up to the nearest rectangle whose cache holds (or the top), then down again: a loop, not
    // a recursion, since a script can nest rectangles far deeper than a stack reaches.
    static thread_local std::vector<const RectTransform*> chain;
    chain.clear();
    const RectTransform* top = this;
    for (;;) {
        chain.push_back(top);
        const RectTransform* p = top->parentRect();
        if (!p || p->rectStamp_ == p->now()) break;
        top = p;
    }
    const RectTransform* above = chain.back()->parentRect();
    const Rect* parent = above ? &above->rect_ : nullptr;
    // Parents come first, as each size needs the one above. computeRect must not call rect(),
    // which would clear the shared chain.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        (*it)->rect_ = (*it)->computeRect(parent);
        (*it)->rectStamp_ = (*it)->now();
        parent = &(*it)->rect_;
    }
    return rect_;
}

// The point between the anchors at the pivot's fraction, in the parent's pivot-relative space: a
// parent from -100 to 100 with both anchors at 1 gives 100.
Vector2 RectTransform::anchorReference() const {
    auto* p = parentRect();
    if (!p) return {};
    const Rect pr = p->rect();
    const Vector2 a{anchorMin_.x + (anchorMax_.x - anchorMin_.x) * pivot_.x,
                    anchorMin_.y + (anchorMax_.y - anchorMin_.y) * pivot_.y};
    return {pr.x + pr.width * a.x, pr.y + pr.height * a.y};
}

Vector2 RectTransform::anchoredPosition() const {
    if (placed_ && (localPosition.x != written_.x || localPosition.y != written_.y))
        return Vector2{localPosition.x, localPosition.y} - lastReference_;
    return anchored_;
}

void RectTransform::sync(bool deep) {
    if (!deep) return syncOne();
    // Down every rectangle below, stopping at a plain transform.
    walkTree(sceneObject(), [](SceneObject& o) {
        auto* rt = of(o);
        if (rt) rt->syncOne();
        return rt != nullptr;
    });
}

// An outside move must be adopted before lastReference_ is replaced. With reference 100 and
// anchored 10, written_ is 110; a localPosition of 130 makes anchored_ 30. The first call has
// nothing to compare with, so anchored_ decides.
void RectTransform::syncOne() {
    if (placed_ && (localPosition.x != written_.x || localPosition.y != written_.y))
        anchored_ = Vector2{localPosition.x, localPosition.y} - lastReference_;
    lastReference_ = anchorReference();
    const Vector2 p = lastReference_ + anchored_;
    localPosition.x = p.x;
    localPosition.y = p.y;
    written_ = p;
    placed_ = true;
}

void RectTransform::changed(bool deep) {
    // Must precede sync, which reads rectangles through the cache.
    shapeChanged();
    sync(deep);
}

void RectTransform::setAnchorMin(Vector2 v) {
    anchored_ = anchoredPosition();
    anchorMin_ = v;
    changed(true);
}
void RectTransform::setAnchorMax(Vector2 v) {
    anchored_ = anchoredPosition();
    anchorMax_ = v;
    changed(true);
}
// The size stays, but the rectangle shifts about the pivot, moving the references of those below,
// hence the deep sync.
void RectTransform::setPivot(Vector2 v) {
    anchored_ = anchoredPosition();
    pivot_ = v;
    changed(true);
}
void RectTransform::setSizeDelta(Vector2 v) {
    anchored_ = anchoredPosition();
    sizeDelta_ = v;
    changed(true);
}
// Position does not enter computeRect, so the rectangles below need no sync.
void RectTransform::setAnchoredPosition(Vector2 v) {
    anchored_ = v;
    written_ = {localPosition.x, localPosition.y};  // nothing from outside to adopt
    changed(false);
}
void RectTransform::setAnchoredPosition3D(Vector3 v) {
    localPosition.z = v.z;
    setAnchoredPosition({v.x, v.y});
}
void RectTransform::setLocalPosition(Vector3 v) {
    localPosition = v;
    sync();
}

// Solves computeRect for sizeDelta: in a parent 200 wide with anchors 0.25 to 0.75, a size of 150
// needs 150 - 100 = 50. Unless the anchors coincide, a later parent resize changes the size again.
void RectTransform::setSizeWithCurrentAnchors(int axis, float size) {
    Vector2 parentSize{};
    if (auto* p = parentRect()) parentSize = p->rect().size();
    Vector2 d = sizeDelta_;
    if (axis == 0)
        d.x = size - parentSize.x * (anchorMax_.x - anchorMin_.x);
    else
        d.y = size - parentSize.y * (anchorMax_.y - anchorMin_.y);
    setSizeDelta(d);
}

std::array<Vector3, 4> RectTransform::localCorners() const {
    const Rect r = rect();
    return {Vector3{r.xMin(), r.yMin(), 0}, Vector3{r.xMin(), r.yMax(), 0},
            Vector3{r.xMax(), r.yMax(), 0}, Vector3{r.xMax(), r.yMin(), 0}};
}

std::array<Vector3, 4> RectTransform::worldCorners() const {
    auto c = localCorners();
    const Matrix4x4 m = localToWorldMatrix();
    for (auto& p : c) p = m.multiplyPoint3x4(p);
    return c;
}

// Compares the rectangle, not the position, so a mere move tells nobody. notified_ is stored
// before the calls, so a listener that leads back here with the same rectangle does not start
// another round.
void RectTransform::notifyIfChanged() {
    const Rect r = rect();
    if (notifiedOnce_ && r == notified_) return;
    notified_ = r;
    notifiedOnce_ = true;
    auto& o = sceneObject();
    for (std::size_t i = 0; i < o.componentCount(); ++i) {
        auto* c = o.component(i);
        if (!c->alive()) continue;
        if (auto* l = dynamic_cast<RectListener*>(c)) l->onRectTransformDimensionsChange();
    }
}

void registerRectTransform(ComponentRegistry& registry) {
    registry.add<RectTransform>("RectTransform").fields(CanvasProperties::rectTransform());
}

}  // namespace engine::canvas
