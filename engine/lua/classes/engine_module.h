#pragma once
// The engine's own classes as scripts see them, in module "engine": SceneObject, Component,
// Transform, the value types Vector2, Vector3, Color and Rect, Time, Application (with the
// RuntimePlatform constants), Debug, and the byte-array object Bytes. Every state has them.
#include "engine/lua/lua_api.h"

namespace engine::lua {

void bindEngineModule(lua_State* L);

// Libraries above the runtime (the graphics layer, the canvas) add their classes to module
// "engine" through this: every state made afterwards runs the binder after the runtime's own
// classes. Adding the same binder twice adds it once. Main thread only.
void addEngineModuleBinder(void (*binder)(lua_State*));

}  // namespace engine::lua
