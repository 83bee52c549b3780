/*
 * Registers the image, progress bar and button classes with Lua. The progress bar and the button
 * both name UIImage as their base, so what is registered on the image also concerns them. Methods
 * are bound straight to the C++ members, while the button's static sound slot is converted between
 * a script function and a C++ callback on each read and write.
 */
#include "engine/lua/bind.h"
#include "src/ui/ui_button.h"
#include "src/ui/ui_progress_bar.h"
#include "src/ui/ui_properties.h"
#include "src/ui/wrap_ui_classes.h"
#include "src/ui/wrap_ui_support.h"

namespace Korvane::ui::wrap {

using engine::lua::Class;
using engine::lua::defaults;
using engine::lua::help;

// The two shaders are static properties: a script that assigns one changes it for the class, not
// for a single image.
void bindUIImage(lua_State* L) {
    Class<UIImage>(L, "Korvane.ui.UIImage")
        .base<engine::canvas::Image>()
        .method("SetGrey", &UIImage::SetGrey,
                help("Draws the image grey (through the grey shader) or in colour.", {"value"}))
        .staticProperty("GreyShader", &UIImage::GreyShader, "The shader of grey images.")
        .staticProperty("GreyETCShader", &UIImage::GreyETCShader,
                        "The shader of grey images whose alpha is a second texture.")
        .tostring([](const UIImage& i) { return "UIImage (" + i.sceneObject().name() + ")"; });
}

// SetValue takes four arguments and has two defaults, for needMotion and isMotionAdd. A script's
// SetValue(30, 100) therefore runs as SetValue(30, 100, false, true), which shows 30 of 100 at
// once.
void bindUIProgressBar(lua_State* L) {
    Class<UIProgressBar>(L, "Korvane.ui.UIProgressBar")
        .base<UIImage>()
        .method("SetSize", &UIProgressBar::SetSize, help("Sets the full bar's size.", {"x", "y"}))
        .method("SetMotionSpeed", &UIProgressBar::SetMotionSpeed,
                help("Sets the number of frames an animated change takes.", {"frame"}))
        .method("SetValue", &UIProgressBar::SetValue, defaults(false, true),
                help("Shows current of total, at once or moving there (upward through the full bar "
                     "in add mode).",
                     {"current", "total", "needMotion", "isMotionAdd"}))
        .method("dispose", &UIProgressBar::dispose, help("Stops the animation."))
        .tostring([](const UIProgressBar& b) {
            return "UIProgressBar (" + b.sceneObject().name() + ")";
        });
}

// playAudioFunc is one slot shared by all buttons. Reading it recovers the script function through
// the callback's origin, so a callback made in C++ reads back as an empty function. Writing an
// invalid function stores an empty callback, which clears the slot.
void bindUIButton(lua_State* L) {
    Class<UIButton>(L, "Korvane.ui.UIButton")
        .base<UIImage>()
        .method("OnPointerClick", &UIButton::OnPointerClick,
                help("Handles a click as the pointer would.", {"eventData"}))
        .method("OnPointerDown", &UIButton::OnPointerDown,
                help("Handles a press as the pointer would.", {"eventData"}))
        .method("OnPointerUp", &UIButton::OnPointerUp,
                help("Handles a release as the pointer would.", {"eventData"}))
        .method("UpdateOriginalPosition", &UIButton::UpdateOriginalPosition,
                help("Takes the present local position as the one the button rests at."))
        .properties(uiButtonProperties())
        .staticProperty(
            "playAudioFunc", [] { return scriptOf(UIButton::playAudioFunc); },
            [](ScriptFunction fn) { UIButton::playAudioFunc = plainCallback(std::move(fn)); },
            "A slot for the click sound that scripts set and read; the button never calls it.")
        .tostring([](const UIButton& b) { return "UIButton (" + b.sceneObject().name() + ")"; });
}

}  // namespace Korvane::ui::wrap
