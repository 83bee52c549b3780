/*
 * Registers the event, data, scroll and hot-area classes with Lua, one function per class. Each
 * builds a Class object on the given state, names the engine base where there is one, then chains
 * methods, properties and a tostring. The two hot areas take their common methods from one
 * template, and the plain event takes its methods from eventMembers. No state is kept here between
 * calls.
 */
#include "engine/lua/bind.h"
#include "src/ui/ui_hot_area.h"
#include "src/ui/ui_properties.h"
#include "src/ui/ui_scroll.h"
#include "src/ui/wrap_ui_classes.h"
#include "src/ui/wrap_ui_support.h"

namespace Korvane::ui::wrap {

using engine::lua::Class;
using engine::lua::help;

namespace {

// The members both hot areas have; W is the class being registered.
template <class W>
Class<W>& hotAreaMembers(Class<W>& c) {
    // Returns the same Class<W> it was given, so a caller goes on chaining its own methods and
    // properties after these.
    return c.method("SetAllDirty", &UIHotArea::setAllDirty, help("Does nothing: it draws nothing."))
        .method("SetLayoutDirty", &UIHotArea::setLayoutDirty,
                help("Does nothing: it draws nothing."))
        .method("SetVerticesDirty", &UIHotArea::setVerticesDirty,
                help("Does nothing: it draws nothing."))
        .method("SetMaterialDirty", &UIHotArea::setMaterialDirty,
                help("Does nothing: it draws nothing."))
        .method("OnPointerClick", &UIHotArea::OnPointerClick,
                help("Calls onPointerClick with the event.", {"eventData"}))
        .method("OnPointerDown", &UIHotArea::OnPointerDown,
                help("Calls onPointerDown with the event.", {"eventData"}))
        .method("OnPointerUp", &UIHotArea::OnPointerUp,
                help("Calls onPointerUp with the event.", {"eventData"}));
}

}  // namespace

// With no argument types after VoidEvent, eventMembers gives listeners and Invoke no value, and
// the help text shows "listener()".
void bindEvent(lua_State* L) {
    // A named object is needed because eventMembers takes the class by non-const reference, which
    // a temporary cannot bind to.
    Class<VoidEvent> c(L, "Korvane.ui.UIEvent");
    c.ctor<>(help("An event with no listeners.")).tostring([](const VoidEvent&) {
        return "Korvane.ui.UIEvent";
    });
    eventMembers<VoidEvent>(c);
}

void bindUIData(lua_State* L) {
    Class<UIData>(L, "Korvane.ui.UIData")
        .base<engine::Component>()
        .properties(uiDataProperties())
        .tostring([](const UIData& d) { return "UIData (" + d.sceneObject().name() + ")"; });
}

void bindUIScrollContent(lua_State* L) {
    Class<UIScrollContent>(L, "Korvane.ui.UIScrollContent")
        .base<engine::Component>()
        .properties(uiScrollContentProperties())
        .tostring([](const UIScrollContent& c) {
            return "UIScrollContent (" + c.sceneObject().name() + ")";
        });
}

// Only the base and a tostring are registered, so scripts get no methods or properties of the
// view's own from here.
void bindUIScrollView(lua_State* L) {
    Class<UIScrollView>(L, "Korvane.ui.UIScrollView")
        .base<engine::Component>()
        .tostring(
            [](const UIScrollView& v) { return "UIScrollView (" + v.sceneObject().name() + ")"; });
}

void bindUIHotArea(lua_State* L) {
    // Named for the same reason: hotAreaMembers takes an lvalue.
    Class<UIHotArea> c(L, "Korvane.ui.UIHotArea");
    c.base<engine::canvas::Graphic>();
    hotAreaMembers(c).properties(hotAreaProperties<UIHotArea>()).tostring([](const UIHotArea& a) {
        return "UIHotArea (" + a.sceneObject().name() + ")";
    });
}

void bindUIHotArea2(lua_State* L) {
    Class<UIHotArea2> c(L, "Korvane.ui.UIHotArea2");
    // The script base is Graphic, not UIHotArea, so the shared handlers are registered again on
    // this class; a method added to UIHotArea's chain alone would not appear here.
    c.base<engine::canvas::Graphic>();
    hotAreaMembers(c)
        .method("OnBeginDrag", &UIHotArea2::OnBeginDrag,
                help("Calls onBeginDrag with the event.", {"eventData"}))
        .method("OnDrag", &UIHotArea2::OnDrag, help("Calls onDrag with the event.", {"eventData"}))
        .method("OnEndDrag", &UIHotArea2::OnEndDrag,
                help("Calls onEndDrag with the event.", {"eventData"}))
        .properties(uiHotArea2Properties())
        .tostring(
            [](const UIHotArea2& a) { return "UIHotArea2 (" + a.sceneObject().name() + ")"; });
}

}  // namespace Korvane::ui::wrap
