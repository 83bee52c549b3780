#include "engine/canvas/canvas_components.h"

#include "engine/canvas/image_view.h"

namespace engine {

void registerCanvasComponents(ComponentRegistry& registry) {
    registry.add<ImageView>("Image");
}

}  // namespace engine
