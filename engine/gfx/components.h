#pragma once
// The graphics layer's component types, by the names scenes and templates use:
//   "Camera"          clearFlags ("solidColor", "depthOnly", "nothing"), backgroundColor, depth,
//                     orthographic, orthographicSize, fieldOfView, nearClip, farClip, viewport;
//   "SpriteRenderer"  spritePath (a picture below the resource root, loaded when the component
//                     is created), pixelsPerUnit, pivot, color, flipX, flipY, sortingOrder.
#include "engine/core/registry.h"

namespace engine {

void registerGraphicsComponents(ComponentRegistry& registry);

}  // namespace engine
