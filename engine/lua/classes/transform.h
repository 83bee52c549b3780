#pragma once
// A scene object's place in the hierarchy as scripts see it: parent, children, local position
// and scale. Every scene object gets one on first use (Transform::of); it goes with the object.
#include <string>

#include "engine/core/component.h"
#include "engine/core/scene_object.h"
#include "engine/lua/classes/values.h"

namespace engine::lua {

class Transform : public Component {
  public:
    static Transform& of(SceneObject& o);

    Transform* parent() const;
    // Moves the object under `parent` (nullptr: to the root of the scene).
    void setParent(Transform* parent);
    int childCount() const { return int(sceneObject().childCount()); }
    // The child at a 0-based index; nullptr when out of range.
    Transform* child(int index) const;
    // A descendant by slash path, or nullptr.
    Transform* find(const std::string& path) const;

    Vector3 localPosition;
    Vector3 localScale{1, 1, 1};

    std::string typeName() const override { return "Transform"; }
};

}  // namespace engine::lua
