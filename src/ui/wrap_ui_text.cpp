/*
 * Registers the two text classes and their two link events with Lua. Clicks from scripts pass
 * through a small template that drops a nil event before calling the widget's own handler. Both
 * events carry one integer, so their listeners and Invoke share the same shape.
 */
#include "engine/lua/bind.h"
#include "src/ui/link_image_text.h"
#include "src/ui/ui_properties.h"
#include "src/ui/ui_text.h"
#include "src/ui/wrap_ui_classes.h"
#include "src/ui/wrap_ui_support.h"

namespace Korvane::ui::wrap {

using engine::canvas::PointerEvent;
using engine::lua::Class;
using engine::lua::help;

namespace {
// A script may call a handler with nil: there is nothing to hit then.
template <class W>
void click(W& w, PointerEvent* e) {
    // The widget's handler takes a reference, so a null pointer must be stopped before it is
    // dereferenced.
    if (e) w.onPointerClick(*e);
}
}  // namespace

// OnPointerClick is bound to the free function click<UIText>, whose first parameter receives the
// object the script called it on.
void bindUIText(lua_State* L) {
    Class<UIText>(L, "Korvane.ui.UIText")
        .base<engine::canvas::Text>()
        .method("GetOutputText", &UIText::GetOutputText,
                help("The text as drawn, its link markup replaced."))
        .method("OnPointerClick", &click<UIText>,
                help("Handles a click as the pointer would: a link hit tells onLinkClick.",
                     {"eventData"}))
        .properties(uiTextProperties())
        .tostring([](const UIText& t) { return "UIText (" + t.sceneObject().name() + ")"; });
}

// The int given to eventMembers fixes the type listeners are stored as, and RemoveListener looks
// for that same type. From "link: integer" the part before the colon, "link", names Invoke's
// parameter, and the whole string becomes "listener(link: integer)".
void bindLinkClickEvent(lua_State* L) {
    Class<LinkClickEvent> c(L, "Korvane.ui.LinkClickEvent");
    c.ctor<>(help("An event with no listeners.")).tostring([](const LinkClickEvent&) {
        return "Korvane.ui.LinkClickEvent";
    });
    eventMembers<LinkClickEvent, int>(c, "link: integer");
}

// The base is the engine's Text, not UIText, so GetOutputText is not inherited from UIText's
// registration.
void bindLinkImageText(lua_State* L) {
    Class<LinkImageText>(L, "Korvane.ui.LinkImageText")
        .base<engine::canvas::Text>()
        .method("SetVerticesDirty", &LinkImageText::setVerticesDirty,
                help("Rebuilds the mesh, the output text, the links and the pictures' places."))
        .method(
            "OnPointerClick", &click<LinkImageText>,
            help("Handles a click as the pointer would: onLinkClick is told the link hit, or -1.",
                 {"eventData"}))
        .properties(linkImageTextProperties())
        .tostring([](const LinkImageText& t) {
            return "LinkImageText (" + t.sceneObject().name() + ")";
        });
}

// Has the same integer payload as LinkClickEvent but is registered under its own script name.
void bindHrefClickEvent(lua_State* L) {
    Class<HrefClickEvent> c(L, "Korvane.ui.HrefClickEvent");
    c.ctor<>(help("An event with no listeners.")).tostring([](const HrefClickEvent&) {
        return "Korvane.ui.HrefClickEvent";
    });
    eventMembers<HrefClickEvent, int>(c, "link: integer");
}

}  // namespace Korvane::ui::wrap
