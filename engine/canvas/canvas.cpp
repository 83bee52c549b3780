/*
 * Keeps the list of canvases that have awoken, fits each root rectangle to its screen or camera,
 * and converts points between screen and canvas. updateRoot is the central step: it finds the
 * camera, takes the scale from a scaler, then writes the root's size and placement. The
 * conversions read the matrix that results, so they match the present screen only after that step.
 * Whether a canvas is an overlay is decided by camera() at each use.
 */
#include "engine/canvas/canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/canvas/canvas_properties.h"
#include "engine/canvas/canvas_system.h"
#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/core/scene_object.h"
#include "engine/gfx/camera.h"
#include "engine/gfx/device.h"

namespace engine::canvas {
namespace {

// A local static is built on first use, so it does not depend on the order in which globals are
// set up. The pointers do not own the canvases.
std::vector<Canvas*>& registry() {
    static std::vector<Canvas*> all;
    return all;
}

// Multiplies local rotations from the object up to its root, each parent on the left; parents
// without a Transform are skipped. A child turned 30 degrees about z under a parent turned 90
// gives 120.
Quaternion worldRotation(const SceneObject& o) {
    Quaternion q = Transform::of(const_cast<SceneObject&>(o)).localRotation;
    for (auto* p = o.parent(); p; p = p->parent())
        if (auto* t = p->getComponent<Transform>()) q = t->localRotation * q;
    return q;
}

// The ray through a screen point: where it starts and where it goes, in world space.
void screenRay(Vector2 screen, const Camera* camera, Vector3& origin, Vector3& dir) {
    if (!camera) {
        // World x and y are the pixels themselves here, so the ray runs straight along z.
        origin = {screen.x, screen.y, 1e5f};
        dir = {0, 0, -1};
        return;
    }
    origin = camera->screenToWorldPoint({screen.x, screen.y, camera->nearClip});
    Vector3 far = camera->screenToWorldPoint({screen.x, screen.y, camera->farClip});
    dir = (far - origin).normalized();
}

// With the origin at z = 100000, direction (0, 0, -1) and a plane at z = 0, denom is -1 and t is
// 100000. The length of n cancels out in t, so it need not be normalized. A negative t is
// accepted, and out is written only on success.
bool rayToLocal(const Matrix4x4& m, Vector3 origin, Vector3 dir, Vector2& out) {
    const Vector3 p0 = m.multiplyPoint3x4({});
    const Vector3 n = m.multiplyVector({0, 0, 1});
    const float denom = Vector3::dot(n, dir);
    if (std::fabs(denom) < 1e-12f) return false;
    const float t = Vector3::dot(n, p0 - origin) / denom;
    const auto inv = m.inverse();
    if (!inv) return false;
    const Vector3 local = inv->multiplyPoint3x4(origin + dir * t);
    out = {local.x, local.y};
    return true;
}

}  // namespace

Canvas::~Canvas() {
    auto& all = registry();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

// The RectTransform must exist before updateRoot, which returns early without one.
void Canvas::awake() {
    registry().push_back(this);
    CanvasSystem::install(engine());
    if (!RectTransform::of(sceneObject())) sceneObject().addComponent<RectTransform>();
    updateRoot();
}

const std::vector<Canvas*>& Canvas::all() {
    return registry();
}

std::vector<Canvas*> Canvas::sorted() {
    std::vector<Canvas*> out;
    // A canvas leaves the list only in its destructor, so entries that are no longer alive are
    // filtered out here.
    for (auto* c : registry())
        if (c->alive() && c->isActiveAndEnabled()) out.push_back(c);
    // Camera canvases under overlays, each kind by its order; equal orders in attach order.
    std::stable_sort(out.begin(), out.end(), [](const Canvas* a, const Canvas* b) {
        // The kind outweighs the order: an overlay with order -5 still draws after a camera canvas
        // with order 10.
        const bool ao = a->camera() == nullptr, bo = b->camera() == nullptr;
        if (ao != bo) return bo;
        return a->sortingOrder < b->sortingOrder;
    });
    return out;
}

Canvas* Canvas::of(const SceneObject& o) {
    // The first canvas found ends the search, so a disabled one hides an enabled canvas above it.
    for (const SceneObject* p = &o; p; p = p->parent())
        if (auto* c = p->getComponent<Canvas>()) return c->isActiveAndEnabled() ? c : nullptr;
    return nullptr;
}

void Canvas::setScaleFactor(float f) {
    // Zero, negative, infinite and NaN factors become 1, so updateRoot can divide by the result.
    scaleFactor_ = f > 0 && std::isfinite(f) ? f : 1;
}

Camera* Canvas::camera() const {
    if (renderMode != RenderMode::ScreenSpaceCamera) return nullptr;
    auto* c = worldCamera.get();
    return c && c->isActiveAndEnabled() ? c : nullptr;
}

RectTransform& Canvas::rectTransform() const {
    return *RectTransform::of(sceneObject());
}

Vector2 Canvas::pixelSize() const {
    if (auto* c = camera()) return {float(c->pixelWidth()), float(c->pixelHeight())};
    auto* d = Device::current();
    return d ? Vector2{float(d->screenWidth()), float(d->screenHeight())} : Vector2{};
}

void Canvas::updateRoot() {
    // The search by name is repeated on each call until it yields a camera; one already set is
    // kept.
    if (!worldCamera && !cameraName_.empty())
        if (auto* o = engine().find(cameraName_)) worldCamera = o->getComponent<Camera>();
    auto* rt = RectTransform::of(sceneObject());
    if (!rt) return;
    // This must come before the factor is read below. An active scaler overwrites both values each
    // time, whatever was set on the canvas.
    if (auto* s = sceneObject().getComponent<CanvasScaler>(); s && s->isActiveAndEnabled()) {
        setScaleFactor(s->factorFor(pixelSize()));
        referencePixelsPerUnit = s->referencePixelsPerUnit;
    }
    const Vector2 px = pixelSize();
    const float k = scaleFactor_;
    // With both anchors at one point, sizeDelta is the whole size and owes nothing to a parent's
    // rectangle.
    if (rt->anchorMin() != Vector2{} || rt->anchorMax() != Vector2{}) {
        rt->setAnchorMin({});
        rt->setAnchorMax({});
    }
    if (rt->pivot() != Vector2{0.5f, 0.5f}) rt->setPivot({0.5f, 0.5f});
    // A 1920 by 1080 screen at a factor of 2 gives a root of 960 by 540 units.
    if (rt->sizeDelta() != px / k) rt->setSizeDelta(px / k);
    if (auto* cam = camera()) {
        const float h = std::max(1.0f, px.y);
        // The height of the view in world units; dividing by 360 instead of 180 takes half the
        // angle. A field of view of 60 at distance 100 gives about 115.5.
        const float high =
            cam->orthographic
                ? 2 * cam->orthographicSize
                : 2 * planeDistance * std::tan(cam->fieldOfView * 3.14159265358979f / 360.0f);
        // World units per canvas unit. A view 10 high on 1000 pixels at factor 2 gives 0.02, and
        // the root's 500 units then span 10 again.
        const float unit = high / h * k;
        const Matrix4x4 cm = Transform::of(cam->sceneObject()).localToWorldMatrix();
        Vector3 world = cm.multiplyPoint3x4({0, 0, -planeDistance});
        Quaternion rot = worldRotation(cam->sceneObject());
        if (auto* p = sceneObject().parent()) {
            // The root follows the camera in world space whatever holds it.
            auto inv = Transform::of(*p).localToWorldMatrix().inverse();
            if (inv) world = inv->multiplyPoint3x4(world);
            rot = worldRotation(*p).inverse() * rot;
        }
        rt->setLocalPosition(world);
        rt->localRotation = rot;
        rt->localScale = {unit, unit, unit};
    } else {
        // The pivot is the centre, so half the screen size puts the lower-left corner at pixel (0,
        // 0).
        rt->setLocalPosition({px.x / 2, px.y / 2, 0});
        rt->localRotation = Quaternion::identity();
        rt->localScale = {k, k, k};
    }
}

bool Canvas::screenToCanvas(Vector2 screen, Vector2& out) const {
    return screenPointToLocalPointInRectangle(rectTransform(), screen, camera(), out);
}

Vector2 Canvas::canvasToScreen(Vector3 p) const {
    const Vector3 world = rectTransform().localToWorldMatrix().multiplyPoint3x4(p);
    if (auto* c = camera()) {
        auto s = c->worldToScreenPoint(world);
        return {s.x, s.y};
    }
    return {world.x, world.y};
}

Vector2 Canvas::pixelAdjustPoint(Vector2 local, const RectTransform& rt) const {
    if (!pixelPerfect) return local;
    const Vector3 world = rt.localToWorldMatrix().multiplyPoint3x4({local.x, local.y, 0});
    Vector2 s;
    if (auto* c = camera()) {
        auto p = c->worldToScreenPoint(world);
        s = {p.x, p.y};
    } else {
        s = {world.x, world.y};
    }
    // At a scale of 2 from pixel 0, a local x of 10.3 lies at 20.6, rounds to 21 and comes back as
    // 10.5. If the way back fails, the point is returned unchanged.
    s = {std::round(s.x), std::round(s.y)};
    Vector2 back;
    return screenPointToLocalPointInRectangle(rt, s, camera(), back) ? back : local;
}

float CanvasScaler::factorFor(Vector2 screen) const {
    if (uiScaleMode == ScaleMode::ConstantPixelSize) return scaleFactor;
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screen.x <= 0 || screen.y <= 0)
        return 1;
    // For 1600 by 600 against 800 by 600, lw is 1 and lh is 0; a match of 0.5 gives 2 to the power
    // 0.5, about 1.41.
    const float lw = std::log2(screen.x / referenceResolution.x);
    const float lh = std::log2(screen.y / referenceResolution.y);
    const float m = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    return std::exp2(lw + (lh - lw) * m);
}

bool screenPointToLocalPointInRectangle(const RectTransform& rect, Vector2 screen,
                                        const Camera* camera, Vector2& out) {
    Vector3 o, d;
    screenRay(screen, camera, o, d);
    return rayToLocal(rect.localToWorldMatrix(), o, d, out);
}

bool rectangleContainsScreenPoint(const RectTransform& rect, Vector2 screen, const Camera* camera) {
    Vector2 p;
    return screenPointToLocalPointInRectangle(rect, screen, camera, p) && rect.rect().contains(p);
}

void registerCanvas(ComponentRegistry& registry) {
    registry.add<Canvas>("Canvas").fields(CanvasProperties::canvas());
    registry.add<CanvasScaler>("CanvasScaler").fields(CanvasProperties::canvasScaler());
}

}  // namespace engine::canvas
