#pragma once
// The pieces of the canvas module, one file each (wrap_canvas.cpp installs them in order).
#include "engine/lua/lua_api.h"

namespace engine::canvas::detail {

void bindLayoutClasses(lua_State* L);
void bindEventClasses(lua_State* L);

}  // namespace engine::canvas::detail
