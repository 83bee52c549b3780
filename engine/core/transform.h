#pragma once
// A scene object's place in space and in the hierarchy: parent, children, local position,
// rotation and scale. Every scene object gets one on first use (Transform::of); it goes with the
// object. The hierarchy itself is the scene object's, so moving a transform moves its object.
#include <string>

#include "engine/core/component.h"
#include "engine/core/declare.h"
#include "engine/core/math.h"
#include "engine/core/matrix.h"
#include "engine/core/scene_object.h"

namespace engine {

class ComponentRegistry;

class Transform : public Component {
  public:
    // The object's transform, made on first use. A subclass attached earlier (a canvas
    // rectangle) is the object's transform too.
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
    Quaternion localRotation;
    Vector3 localScale{1, 1, 1};

    Matrix4x4 localMatrix() const {
        return Matrix4x4::trs(localPosition, localRotation, localScale);
    }
    // Computed through the parents on each call: the tree is small and changes every frame.
    Matrix4x4 localToWorldMatrix() const;
    Vector3 position() const { return localToWorldMatrix().multiplyPoint3x4({}); }

    std::string typeName() const override { return "Transform"; }
};

inline const auto& transformProperties() {
    using T = Transform;
    static const auto table =
        declare<T>()
            .property("parent", &T::parent, &T::setParent,
                      "The parent's transform; nil at the root of the scene.")
            .property("childCount", &T::childCount, "The number of children.")
            .field("localPosition", &T::localPosition, "Position relative to the parent.")
            .fileOnly("localRotation", &T::localRotation, "Rotation relative to the parent.")
            .field("localScale", &T::localScale, "Scale relative to the parent.");
    return table;
}

// Lets scene and template files give "Transform" with its fields.
void registerTransform(ComponentRegistry& registry);

}  // namespace engine
