/*
 * Registers two component classes under their dotted script names, with properties taken from the
 * shared tables so that scripts and scene files use the same field names.
 */
#include "engine/lua/bind.h"
#include "src/fx/fx_properties.h"
#include "src/fx/wrap_fx.h"

namespace Game::Scene {

void bindGameScene(lua_State* L) {
    using namespace engine::lua;
    Class<SceneData>(L, "Game.Scene.SceneData")
        .base<engine::Component>()
        .properties(Ambrel::sceneDataProperties());
    // Scripts supply shaders through Init and tune the properties; the image hook is not bound.
    Class<ScreenSoft>(L, "Game.Scene.ScreenSoft")
        .base<engine::Component>()
        .method("Init", &ScreenSoft::Init,
                help("Makes the four passes' materials and turns the effect on when the device and "
                     "shaders allow.",
                     {"downsampleSD", "blurSD", "brightSD", "combineSD"}))
        .properties(Ambrel::screenSoftProperties());
}

}  // namespace Game::Scene
