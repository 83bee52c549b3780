#pragma once
// One registration function per script class of module "Korvane.ui" (see wrap_ui.h).
#include "engine/lua/lua_api.h"

namespace Korvane::ui::wrap {

void bindUIData(lua_State* L);
void bindUIButton(lua_State* L);
void bindUIText(lua_State* L);
void bindUIImage(lua_State* L);
void bindUIScrollContent(lua_State* L);
void bindUIScrollView(lua_State* L);
void bindLinkClickEvent(lua_State* L);
void bindUIProgressBar(lua_State* L);
void bindUIHotArea(lua_State* L);
void bindUIHotArea2(lua_State* L);
void bindLinkImageText(lua_State* L);
void bindHrefClickEvent(lua_State* L);
void bindEvent(lua_State* L);

// UIImage is UIButton's base and comes after it in the module's order: its class is opened
// (with its own base) before the others, and its members are added in its place.
void openUIImage(lua_State* L);

}  // namespace Korvane::ui::wrap
