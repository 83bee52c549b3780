/*
 * Registers the camera and sprite renderer under their scene names, with the property lists that
 * the script classes also use.
 */
#include "engine/gfx/components.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/core/math.h"
#include "engine/gfx/camera.h"
#include "engine/gfx/gfx_properties.h"
#include "engine/gfx/renderer.h"

namespace engine {

void registerGraphicsComponents(ComponentRegistry& registry) {
    registry.add<Camera>("Camera").fields(cameraProperties());
    registry.add<SpriteRenderer>("SpriteRenderer").fields(spriteRendererProperties());
}

}  // namespace engine
