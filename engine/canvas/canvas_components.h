#pragma once
#include "engine/core/registry.h"

namespace engine::canvas {

// The canvas's component types with their fields, by the names scenes and templates use
// ("RectTransform", "Canvas", "CanvasScaler", "Image", "Text", "Mask", the layout groups, the
// fitter and element, "EventSystem", "ScrollView"). Enumerations are written by their names
// ("ScreenSpaceOverlay", "Sliced", "MiddleCenter", ...).
void registerCanvasComponents(ComponentRegistry& registry);

}  // namespace engine::canvas
