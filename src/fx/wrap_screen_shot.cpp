/*
 * Makes the snapshot class callable from scripts. The three shaders, given through setup or the
 * static properties, must be in place before a snapshot is requested, or the result is nil.
 */
#include "engine/lua/bind.h"
#include "src/fx/screen_shot.h"
#include "src/fx/wrap_fx.h"

void bindScreenShot(lua_State* L) {
    using namespace engine::lua;
    // A function pointer carries no default arguments, so the 3.0 for spreadRange is stated again
    // here and must be kept equal to the header's.
    Class<ScreenShot>(L, "ScreenShot")
        .ctor<>(help("An instance of a class of static members."))
        .staticMethod(
            "setup", &ScreenShot::setup,
            help("Sets the three shaders bc, gb and sp.", {"shader1", "shader2", "shader3"}))
        .staticMethod("GenerateBlurBlendColorScreenShot",
                      &ScreenShot::GenerateBlurBlendColorScreenShot, defaults(3.0f),
                      help("Renders camera into a new blurred target tinted by blendColor, which "
                           "the caller owns; nil when the effect cannot run.",
                           {"camera", "blendColor", "spreadRange"}))
        .staticProperty("bc", &ScreenShot::bc, "The shader of the colour-blend pass.")
        .staticProperty("gb", &ScreenShot::gb, "The shader of the four blur passes.")
        .staticProperty("sp", &ScreenShot::sp, "The shader of the enlarging pass.")
        .tostring([](const ScreenShot&) { return "ScreenShot"; });
}
