#include "engine/gfx/components.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/core/math.h"
#include "engine/gfx/camera.h"
#include "engine/gfx/renderer.h"

namespace engine {

void registerGraphicsComponents(ComponentRegistry& registry) {
    registry.add<Camera>("Camera")
        .field("clearFlags", &Camera::clearFlags)
        .field("backgroundColor", &Camera::backgroundColor)
        .field("depth", &Camera::depth)
        .field("orthographic", &Camera::orthographic)
        .field("orthographicSize", &Camera::orthographicSize)
        .field("fieldOfView", &Camera::fieldOfView)
        .field("nearClip", &Camera::nearClip)
        .field("farClip", &Camera::farClip)
        .field("viewport", &Camera::viewport);
    registry.add<SpriteRenderer>("SpriteRenderer")
        .field("spritePath", &SpriteRenderer::spritePath)
        .field("pixelsPerUnit", &SpriteRenderer::pixelsPerUnit)
        .field("pivot", &SpriteRenderer::pivot)
        .field("color", &SpriteRenderer::color)
        .field("flipX", &SpriteRenderer::flipX)
        .field("flipY", &SpriteRenderer::flipY)
        .field("sortingOrder", static_cast<int SpriteRenderer::*>(&Renderer::sortingOrder));
}

}  // namespace engine
