/*
 * Keeps the list of living cameras and converts between world units and target pixels. A camera
 * enters the list in awake and leaves it in its destructor; active() filters and sorts it into
 * drawing order. Pixel sizes start from targetSize, the aspect ratio follows from them and shapes
 * the projection, and the two point functions use the same numbers in opposite directions.
 */
#include "engine/gfx/camera.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/core/transform.h"
#include "engine/gfx/device.h"
#include "engine/gfx/scene_renderer.h"

namespace engine {
namespace {

// Holds plain pointers without owning them, so the erase in the destructor is what keeps dead
// cameras out. As a function-local static it is built on first use, whatever the order of static
// initialisation.
std::vector<Camera*>& registry() {
    static std::vector<Camera*> all;
    return all;
}

constexpr float kPi = 3.14159265358979f;

}  // namespace

Camera::~Camera() {
    auto& all = registry();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

void Camera::awake() {
    registry().push_back(this);
}

std::vector<Camera*> Camera::active() {
    std::vector<Camera*> out;
    for (auto* c : registry())
        if (c->alive() && c->isActiveAndEnabled()) out.push_back(c);
    // The stable sort keeps equal depths in the order of awake; std::sort would be free to swap
    // them.
    std::stable_sort(out.begin(), out.end(),
                     [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
    return out;
}

namespace {
// The target's size in pixels: its texture's, else the screen's.
void targetSize(const Camera& c, int& w, int& h) {
    if (c.targetTexture && !c.targetTexture->released()) {
        w = c.targetTexture->width();
        h = c.targetTexture->height();
        return;
    }
    auto* d = Device::current();
    w = d ? d->screenWidth() : 0;
    h = d ? d->screenHeight() : 0;
}
}  // namespace

int Camera::pixelWidth() const {
    int w, h;
    targetSize(*this, w, h);
    // Rounds to the nearest pixel: a width of 0.5 on a 1281 pixel target gives 640.5 and so 641.
    return std::max(0, int(std::lround(std::clamp(viewport.width, 0.0f, 1.0f) * float(w))));
}

int Camera::pixelHeight() const {
    int w, h;
    targetSize(*this, w, h);
    return std::max(0, int(std::lround(std::clamp(viewport.height, 0.0f, 1.0f) * float(h))));
}

float Camera::aspect() const {
    int w = pixelWidth(), h = pixelHeight();
    return h > 0 ? float(w) / float(h) : 1.0f;
}

Matrix4x4 Camera::viewMatrix() const {
    auto m = Transform::of(sceneObject()).localToWorldMatrix();
    // A camera without position or turn is the common case; and a singular one sees from the
    // origin rather than from nowhere.
    return m.inverse().value_or(Matrix4x4::identity());
}

Matrix4x4 Camera::projectionMatrix() const {
    float a = aspect();
    // With size 5 and aspect 2 the view spans -10 to 10 across and -5 to 5 upwards.
    if (orthographic)
        return Matrix4x4::ortho(-orthographicSize * a, orthographicSize * a, -orthographicSize,
                                orthographicSize, nearClip, farClip);
    return Matrix4x4::perspective(fieldOfView, a, nearClip, farClip);
}

Vector3 Camera::worldToScreenPoint(Vector3 world) const {
    int tw, th;
    targetSize(*this, tw, th);
    Vector4 clip = viewProjection() * Vector4{world.x, world.y, world.z, 1};
    // In perspective a point level with the camera has w 0; dividing by 1 instead keeps the result
    // finite.
    float w = clip.w != 0 ? clip.w : 1;
    float nx = clip.x / w, ny = clip.y / w;
    Vector3 view = viewMatrix().multiplyPoint3x4(world);
    return {viewport.x * float(tw) + (nx * 0.5f + 0.5f) * float(pixelWidth()),
            viewport.y * float(th) + (ny * 0.5f + 0.5f) * float(pixelHeight()), -view.z};
}

Vector3 Camera::screenToWorldPoint(Vector3 screen) const {
    int tw, th;
    targetSize(*this, tw, th);
    // At least one pixel, so that an empty viewport does not divide by zero.
    float pw = float(std::max(1, pixelWidth())), ph = float(std::max(1, pixelHeight()));
    float nx = (screen.x - viewport.x * float(tw)) / pw * 2 - 1;
    float ny = (screen.y - viewport.y * float(th)) / ph * 2 - 1;
    // Dividing by 360 halves the angle and turns it into radians in one step: 60 degrees at
    // distance 10 gives 10 * tan(30 degrees), about 5.77.
    float halfH = orthographic ? orthographicSize : screen.z * std::tan(fieldOfView * kPi / 360.0f);
    Vector3 view{nx * halfH * aspect(), ny * halfH, -screen.z};
    return Transform::of(sceneObject()).localToWorldMatrix().multiplyPoint3x4(view);
}

void Camera::render() {
    auto* d = Device::current();
    if (!d) throw std::logic_error("no graphics device to render the camera with");
    SceneRenderer::instance().renderCamera(*d, *this);
}

}  // namespace engine
