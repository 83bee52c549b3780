#pragma once
// The canvas as scripts see it, in the engine's module "engine": RectTransform, Canvas,
// CanvasScaler, Graphic, Image, Text, Mask, the layout groups, ContentSizeFitter,
// LayoutElement, ScrollView, EventSystem, PointerEvent and ExecuteEvents, Font, Templates
// (instantiation and finding below), the enumerations as constant tables, and additions to
// the graphics layer's Sprite (loading from the package). A library of its own so that the
// script runtime does not link the canvas (nor the graphics it draws with).
#include "engine/lua/lua_api.h"

namespace engine::canvas {

void bindCanvasModule(lua_State* L);
// Adds the graphics layer's classes, the window's input and then these to every new state.
void installCanvasBindings();

}  // namespace engine::canvas
