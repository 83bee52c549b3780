#pragma once
// The engine's own classes as scripts see them, in module "engine": SceneObject, Component,
// Transform, the value types Vector2, Vector3 and Color, Time, Application (with the
// RuntimePlatform constants), Debug, and the byte-array object Bytes. Every state has them.
#include "engine/lua/lua_api.h"

namespace engine::lua {

void bindEngineModule(lua_State* L);

}  // namespace engine::lua
