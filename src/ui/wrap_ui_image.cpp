/*
 * Registers UIImage and the two widgets that scripts see as derived from it, UIProgressBar and
 * UIButton. openUIImage must run first, as it gives UIImage its base class; bindUIImage later
 * names the same class to add members. UIButton's pointer callbacks become properties that store a
 * script function wrapped as a C++ callback and return the same function when read.
 */
#include "engine/lua/bind.h"
#include "src/ui/ui_button.h"
#include "src/ui/ui_progress_bar.h"
#include "src/ui/wrap_ui_classes.h"
#include "src/ui/wrap_ui_support.h"

namespace Korvane::ui::wrap {

using engine::lua::Class;
using engine::lua::defaults;

void openUIImage(lua_State* L) {
    Class<UIImage>(L, "Korvane.ui.UIImage").base<engine::canvas::Image>();
}

void bindUIImage(lua_State* L) {
    Class<UIImage>(L, "Korvane.ui.UIImage")
        .method("SetGrey", &UIImage::SetGrey)
        .staticProperty("GreyShader", &UIImage::GreyShader)
        .staticProperty("GreyETCShader", &UIImage::GreyETCShader)
        .tostring([](const UIImage& i) { return "UIImage (" + i.sceneObject().name() + ")"; });
}

void bindUIProgressBar(lua_State* L) {
    // SetValue's last two arguments may be left out; they are then false and true, in that order.
    Class<UIProgressBar>(L, "Korvane.ui.UIProgressBar")
        .base<UIImage>()
        .method("SetSize", &UIProgressBar::SetSize)
        .method("SetMotionSpeed", &UIProgressBar::SetMotionSpeed)
        .method("SetValue", &UIProgressBar::SetValue, defaults(false, true))
        .method("dispose", &UIProgressBar::dispose)
        .tostring([](const UIProgressBar& b) {
            return "UIProgressBar (" + b.sceneObject().name() + ")";
        });
}

void bindUIButton(lua_State* L) {
    using engine::canvas::PointerEvent;
    // Makes the getter and setter of one callback field together. Both lambdas copy the member
    // pointer, so they do not depend on this function's locals when a script uses the property
    // later.
    auto callback = [](PointerCallback UIButton::*field) {
        return std::pair{
            [field](const UIButton& b) { return scriptOf(b.*field); },
            [field](UIButton& b, ScriptFunction fn) { b.*field = pointerCallback(std::move(fn)); }};
    };
    auto [clickGet, clickSet] = callback(&UIButton::pointerClick);
    auto [downGet, downSet] = callback(&UIButton::pointerDown);
    auto [upGet, upSet] = callback(&UIButton::pointerUp);
    // playAudioFunc is static, so one function serves all buttons and setting it replaces it for
    // them all. The three write-only properties offer scripts a setter and no getter.
    Class<UIButton>(L, "Korvane.ui.UIButton")
        .base<UIImage>()
        .method("OnPointerClick", &UIButton::OnPointerClick)
        .method("OnPointerDown", &UIButton::OnPointerDown)
        .method("OnPointerUp", &UIButton::OnPointerUp)
        .method("UpdateOriginalPosition", &UIButton::UpdateOriginalPosition)
        .property("onPointerClick", clickGet, clickSet)
        .property("onPointerDown", downGet, downSet)
        .property("onPointerUp", upGet, upSet)
        .property("Enabled", &UIButton::Enabled, &UIButton::SetEnabled)
        .property("ClickScale", &UIButton::ClickScale, &UIButton::SetClickScale)
        .staticProperty(
            "playAudioFunc", [] { return scriptOf(UIButton::playAudioFunc); },
            [](ScriptFunction fn) { UIButton::playAudioFunc = plainCallback(std::move(fn)); })
        .writeOnly("EnableContinuousClick", &UIButton::SetEnableContinuousClick)
        .writeOnly("StartTriggerTime", &UIButton::SetStartTriggerTime)
        .writeOnly("TriggerInterval", &UIButton::SetTriggerInterval)
        .tostring([](const UIButton& b) { return "UIButton (" + b.sceneObject().name() + ")"; });
}

}  // namespace Korvane::ui::wrap
