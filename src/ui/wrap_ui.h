#pragma once
// The widgets as scripts see them, in module "Korvane.ui": UIData, UIButton, UIText, UIImage,
// UIScrollContent, UIScrollView, LinkClickEvent, UIProgressBar, UIHotArea, UIHotArea2,
// LinkImageText, HrefClickEvent, in that order, after UIEvent: the event without arguments of
// UIScrollContent's onSizeChange, which scripts must be able to hold, add to and make anew. The
// canvas's classes (engine.Image, engine.Text, engine.Graphic, engine.PointerEvent) are their bases
// and must be bound first.
#include "engine/lua/lua_api.h"

namespace engine {
class ComponentRegistry;
}

namespace Korvane::ui {

void bindUI(lua_State* L);

// Lets scenes, templates and scripts' AddComponent make the widgets by name.
void registerUIComponents(engine::ComponentRegistry& registry);

}  // namespace Korvane::ui
