/*
 * Registers the two text widgets and their click events for scripts. UIText's event is a shared
 * object: a script may read onLinkClick and add listeners to it, or assign an event it has made
 * itself. LinkImageText also lets scripts replace m_positionList and funLoadSprite, and both are
 * converted on the way in and out.
 */
#include "engine/lua/bind.h"
#include "src/ui/link_image_text.h"
#include "src/ui/ui_text.h"
#include "src/ui/wrap_ui_classes.h"
#include "src/ui/wrap_ui_support.h"

namespace Korvane::ui::wrap {

using engine::canvas::PointerEvent;
using engine::lua::Class;
using engine::lua::Value;

namespace {
// A script may call a handler with nil: there is nothing to hit then.
template <class W>
void click(W& w, PointerEvent* e) {
    if (e) w.onPointerClick(*e);
}
}  // namespace

void bindUIText(lua_State* L) {
    Class<UIText>(L, "Korvane.ui.UIText")
        .base<engine::canvas::Text>()
        .method("GetOutputText", &UIText::GetOutputText)
        .method("OnPointerClick", &click<UIText>)
        .property("onLinkClick", &UIText::onLinkClick, &UIText::setOnLinkClick)
        .property("IsLinkText", &UIText::IsLinkText, &UIText::SetIsLinkText)
        .property("preferredHeight", [](UIText& t) { return t.preferredHeight(); })
        .property("preferredWidth", [](UIText& t) { return t.preferredWidth(); })
        .tostring([](const UIText& t) { return "UIText (" + t.sceneObject().name() + ")"; });
}

void bindLinkClickEvent(lua_State* L) {
    Class<LinkClickEvent> c(L, "Korvane.ui.LinkClickEvent");
    c.ctor<>().tostring([](const LinkClickEvent&) { return "Korvane.ui.LinkClickEvent"; });
    // Listeners get one int, which for UIText is the clicked link's number, and a script calling
    // Invoke has to supply it.
    eventMembers<LinkClickEvent, int>(c);
}

void bindLinkImageText(lua_State* L) {
    Class<LinkImageText>(L, "Korvane.ui.LinkImageText")
        .base<engine::canvas::Text>()
        .method("SetVerticesDirty", &LinkImageText::setVerticesDirty)
        .method("OnPointerClick", &click<LinkImageText>)
        .property(
            "m_positionList",
            [](const LinkImageText& t) {
                // The script receives new Vector2 objects in a new list, so changing them leaves
                // the widget as it was; the list has to be assigned back to take effect.
                std::vector<Value> out;
                out.reserve(t.m_positionList.size());
                for (auto p : t.m_positionList)
                    out.push_back(Value::object(std::make_shared<engine::Vector2>(p)));
                return out;
            },
            [](LinkImageText& t, std::vector<Value> list) {
                // The old positions go before the new values are checked. With a list of three
                // whose second value is no Vector2, the throw leaves just the first one in place.
                t.m_positionList.clear();
                for (const auto& v : list) {
                    const auto* p = v.as<engine::Vector2>();
                    if (!p) throw std::invalid_argument("m_positionList holds Vector2 values only");
                    t.m_positionList.push_back(*p);
                }
            })
        .property(
            "funLoadSprite",
            [](const LinkImageText& t) {
                // The pointer form of any_cast gives null for an empty any or another type instead
                // of throwing, and the script then gets an empty function.
                const auto* f = std::any_cast<ScriptFunction>(&t.funLoadSprite);
                return f ? *f : ScriptFunction{};
            },
            [](LinkImageText& t, ScriptFunction fn) {
                // An invalid function is stored as an empty any, so has_value() tells whether a
                // function is set.
                t.funLoadSprite = fn.valid() ? std::any(fn) : std::any();
            })
        .property("textHeight", &LinkImageText::textHeight)
        .property("onLinkClick", &LinkImageText::onLinkClick, &LinkImageText::setOnLinkClick)
        .property("preferredHeight", [](LinkImageText& t) { return t.preferredHeight(); })
        .property("preferredWidth", [](LinkImageText& t) { return t.preferredWidth(); })
        .tostring([](const LinkImageText& t) {
            return "LinkImageText (" + t.sceneObject().name() + ")";
        });
}

void bindHrefClickEvent(lua_State* L) {
    Class<HrefClickEvent> c(L, "Korvane.ui.HrefClickEvent");
    c.ctor<>().tostring([](const HrefClickEvent&) { return "Korvane.ui.HrefClickEvent"; });
    eventMembers<HrefClickEvent, int>(c);
}

}  // namespace Korvane::ui::wrap
