#include "engine/lua/bind.h"
#include "src/ui/ui_button.h"
#include "src/ui/ui_progress_bar.h"
#include "src/ui/ui_properties.h"
#include "src/ui/wrap_ui_classes.h"
#include "src/ui/wrap_ui_support.h"

namespace Korvane::ui::wrap {

using engine::lua::Class;
using engine::lua::defaults;

void bindUIImage(lua_State* L) {
    Class<UIImage>(L, "Korvane.ui.UIImage")
        .base<engine::canvas::Image>()
        .method("SetGrey", &UIImage::SetGrey)
        .staticProperty("GreyShader", &UIImage::GreyShader)
        .staticProperty("GreyETCShader", &UIImage::GreyETCShader)
        .tostring([](const UIImage& i) { return "UIImage (" + i.sceneObject().name() + ")"; });
}

void bindUIProgressBar(lua_State* L) {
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
    Class<UIButton>(L, "Korvane.ui.UIButton")
        .base<UIImage>()
        .method("OnPointerClick", &UIButton::OnPointerClick)
        .method("OnPointerDown", &UIButton::OnPointerDown)
        .method("OnPointerUp", &UIButton::OnPointerUp)
        .method("UpdateOriginalPosition", &UIButton::UpdateOriginalPosition)
        .properties(uiButtonProperties())
        .staticProperty(
            "playAudioFunc", [] { return scriptOf(UIButton::playAudioFunc); },
            [](ScriptFunction fn) { UIButton::playAudioFunc = plainCallback(std::move(fn)); })
        .tostring([](const UIButton& b) { return "UIButton (" + b.sceneObject().name() + ")"; });
}

}  // namespace Korvane::ui::wrap
