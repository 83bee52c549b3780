/*
 * Registers ScreenShot with Lua as a constructible class whose working parts are all static.
 */
#include "engine/lua/bind.h"
#include "src/fx/screen_shot.h"
#include "src/fx/wrap_fx.h"

void bindScreenShot(lua_State* L) {
    using namespace engine::lua;
    // No base is named, unlike the component classes. The 3.0f is the default for the blur
    // function's trailing argument.
    Class<ScreenShot>(L, "ScreenShot")
        .ctor<>()
        .staticMethod("setup", &ScreenShot::setup)
        .staticMethod("GenerateBlurBlendColorScreenShot",
                      &ScreenShot::GenerateBlurBlendColorScreenShot, defaults(3.0f))
        .staticProperty("bc", &ScreenShot::bc)
        .staticProperty("gb", &ScreenShot::gb)
        .staticProperty("sp", &ScreenShot::sp)
        .tostring([](const ScreenShot&) { return "ScreenShot"; });
}
