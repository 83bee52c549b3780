#pragma once
// The graphics layer's classes in the scripts' module "engine":
//   Texture, RenderTarget, Sprite, Shader, Material, Graphics (passes, global values, device
//   switches), Screen, Camera, SpriteRenderer, and the value type Vector4.
// A library of its own, so that the script runtime itself never links the renderer; the
// player installs it into every state with installGraphicsBindings().
#include "engine/lua/lua_api.h"

namespace engine::lua {

void bindGraphicsModule(lua_State* L);
// Adds bindGraphicsModule to the classes every new state gets.
void installGraphicsBindings();

}  // namespace engine::lua
