#pragma once
#include "engine/core/registry.h"

namespace engine::canvas {

// The canvas's component types, by the names scenes and templates use ("Image").
void registerCanvasComponents(ComponentRegistry& registry);

}  // namespace engine::canvas
