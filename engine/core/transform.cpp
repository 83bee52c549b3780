/*
 * Hierarchy queries go to the scene objects and come back as transforms through `of`, which
 * attaches a missing one, so even the const lookups can add a component.
 */
#include "engine/core/transform.h"

#include "engine/core/registry.h"

namespace engine {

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
    // Checked before the cast, since a negative index would turn into a huge unsigned one.
    if (index < 0 || index >= childCount()) return nullptr;
    return &of(*sceneObject().child(std::size_t(index)));
}

Transform* Transform::find(const std::string& path) const {
    auto* o = sceneObject().find(path);
    return o ? &of(*o) : nullptr;
}

Matrix4x4 Transform::localToWorldMatrix() const {
    Matrix4x4 m = localMatrix();
    // Each ancestor multiplies from the left, so the nearest parent applies first; one without a
    // transform is skipped, not given one.
    for (auto* p = sceneObject().parent(); p; p = p->parent())
        if (auto* t = p->getComponent<Transform>()) m = t->localMatrix() * m;
    return m;
}

void registerTransform(ComponentRegistry& registry) {
    registry.add<Transform>("Transform").fields(transformProperties());
}

}  // namespace engine
