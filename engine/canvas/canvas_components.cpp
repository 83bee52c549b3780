#include "engine/canvas/canvas_components.h"

#include "engine/canvas/image.h"

namespace engine::canvas {

void registerCanvasComponents(ComponentRegistry& registry) {
    registry.add<Image>("Image");
}

}  // namespace engine::canvas
