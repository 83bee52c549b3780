#pragma once
// The canvas as scripts see it, in the engine's module "engine": RectTransform, Canvas,
// CanvasScaler, Graphic, Image, Text, Mask, the layout groups, ContentSizeFitter,
// LayoutElement, ScrollView, EventSystem, PointerEvent and ExecuteEvents, Sprite and Font
// (loaded from the package), Rect, Templates (instantiation and finding below), and the
// enumerations as constant tables. A library of its own so that the script runtime does not
// link the canvas (nor the graphics it draws with).
#include "engine/lua/lua_api.h"

namespace engine::canvas {

void bindCanvasModule(lua_State* L);

}  // namespace engine::canvas
