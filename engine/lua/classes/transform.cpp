/*
 * Answers hierarchy questions from the scene object, so a Transform stores no links that could
 * disagree with it. Relatives are returned through of(), which adds a Transform to an object that
 * has none.
 */
#include "engine/lua/classes/transform.h"

#include <cstdio>

namespace engine::lua {

Transform& Transform::of(SceneObject& o) {
    if (auto* t = o.getComponent<Transform>()) return *t;
    return o.addComponent<Transform>();
}

Transform* Transform::parent() const {
    auto* p = sceneObject().parent();
    return p ? &of(*p) : nullptr;
}

void Transform::setParent(Transform* parent) {
    sceneObject().setParent(parent ? &parent->sceneObject() : nullptr);
}

Transform* Transform::child(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    return &of(*sceneObject().child(std::size_t(index)));
}

Transform* Transform::find(const std::string& path) const {
    auto* o = sceneObject().find(path);
    return o ? &of(*o) : nullptr;
}

namespace {
// printf functions ignore surplus arguments, so two, three and four components share this helper,
// with c and d left at 0. Text beyond 95 characters is cut.
std::string format(const char* f, float a, float b, float c = 0, float d = 0) {
    char text[96];
    std::snprintf(text, sizeof text, f, double(a), double(b), double(c), double(d));
    return text;
}
}  // namespace

std::string toText(const Vector2& v) {
    return format("(%.2f, %.2f)", v.x, v.y);
}
std::string toText(const Vector3& v) {
    return format("(%.2f, %.2f, %.2f)", v.x, v.y, v.z);
}
std::string toText(const Color& c) {
    return format("RGBA(%.3f, %.3f, %.3f, %.3f)", c.r, c.g, c.b, c.a);
}

}  // namespace engine::lua
