#pragma once
// The effects' classes for scripts, in two places of the binding table's order: ScreenShot and
// SceneLightMgr in the global module, SceneData and ScreenSoft in module "Game.Scene". Their
// signatures take the graphics layer's classes (engine.Shader, engine.Camera, engine.Color),
// which the state must have.
#include "engine/lua/lua_api.h"

void bindScreenShot(lua_State* L);
void bindSceneLightMgr(lua_State* L);
// Both of the above, in that order.
void bindGlobalEffects(lua_State* L);

namespace Game::Scene {

void bindGameScene(lua_State* L);

}  // namespace Game::Scene
