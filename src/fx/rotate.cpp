#include "src/fx/rotate.h"

#include "engine/core/engine.h"
#include "engine/core/transform.h"

void Rotate::start() {
    // Visibility is told only when it changes, and an object starts unseen: without this an
    // object that no camera ever sees would spin from its first frame on.
    if (!sceneObject().visible()) setEnabled(false);
}

void Rotate::update() {
    auto& t = engine::Transform::of(sceneObject());
    // Multiplied on the right: the turn is about the object's own axes, not the world's.
    t.localRotation =
        (t.localRotation * engine::Quaternion::euler(_RotateSpeed * engine().time().deltaTime))
            .normalized();
}
