/*
 * Makes the two scene components known to Lua under their full dotted names, each with
 * engine::Component as its base and its public fields as properties.
 */
#include "engine/lua/bind.h"
#include "src/fx/scene_data.h"
#include "src/fx/screen_soft.h"
#include "src/fx/wrap_fx.h"

namespace Game::Scene {

void bindGameScene(lua_State* L) {
    using namespace engine::lua;
    Class<SceneData>(L, "Game.Scene.SceneData")
        .base<engine::Component>()
        .property("objType", &SceneData::objType)
        .property("objId", &SceneData::objId);
    // Init is the one method bound here, so scripts pass the four shaders through it and tune the
    // rest through fields. The render hook onRenderImage stays with the engine.
    Class<ScreenSoft>(L, "Game.Scene.ScreenSoft")
        .base<engine::Component>()
        .method("Init", &ScreenSoft::Init)
        .property("_BloomIntensity", &ScreenSoft::_BloomIntensity)
        .property("_Threshold", &ScreenSoft::_Threshold)
        .property("_Range", &ScreenSoft::_Range)
        .property("_Minus", &ScreenSoft::_Minus)
        .property("_Center", &ScreenSoft::_Center)
        .property("_Smoothness", &ScreenSoft::_Smoothness)
        .property("_Color", &ScreenSoft::_Color)
        .property("_VignetteIntensity", &ScreenSoft::_VignetteIntensity);
}

}  // namespace Game::Scene
