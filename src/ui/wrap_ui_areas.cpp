/*
 * Registers the hot areas, the scroll widgets, UIData and the event without arguments as script
 * classes. A callback field of a hot area becomes a property: writing it wraps the script function
 * in a C++ callback that keeps the function, and reading it gets that function back out. Both hot
 * areas pass through hotAreaMembers for what they share, and UIHotArea2 then adds its drag
 * handlers and their properties.
 */
#include "engine/lua/bind.h"
#include "src/ui/ui_hot_area.h"
#include "src/ui/ui_scroll.h"
#include "src/ui/wrap_ui_classes.h"
#include "src/ui/wrap_ui_support.h"

namespace Korvane::ui::wrap {

using engine::lua::Class;

namespace {

// The getter and setter of a pointer callback field, for a class's property table.
template <class W, class M, class F>
auto callbackGetter(F M::*field) {
    // M is deduced apart from W because a pointer to an inherited member has the type of the
    // declaring class, which need not be W. The lambda copies the pointer, so it stays usable
    // after this function has returned.
    return [field](const W& w) { return scriptOf(w.*field); };
}
template <class W, class M, class F>
auto callbackSetter(F M::*field) {
    // The new callback takes the place of the old one, and a function that is not valid leaves the
    // field with an empty callback.
    return [field](W& w, ScriptFunction fn) { w.*field = pointerCallback(std::move(fn)); };
}

// The members both hot areas have; W is the class being registered.
template <class W>
Class<W>& hotAreaMembers(Class<W>& c) {
    // The methods are named through UIHotArea whichever class W is, so W must be that class or
    // derive from it. Returning the registration lets the caller go on with its chain.
    return c.method("SetAllDirty", &UIHotArea::setAllDirty)
        .method("SetLayoutDirty", &UIHotArea::setLayoutDirty)
        .method("SetVerticesDirty", &UIHotArea::setVerticesDirty)
        .method("SetMaterialDirty", &UIHotArea::setMaterialDirty)
        .method("OnPointerClick", &UIHotArea::OnPointerClick)
        .method("OnPointerDown", &UIHotArea::OnPointerDown)
        .method("OnPointerUp", &UIHotArea::OnPointerUp)
        .property("onPointerClick", callbackGetter<W>(&W::pointerClick),
                  callbackSetter<W>(&W::pointerClick))
        .property("onPointerDown", callbackGetter<W>(&W::pointerDown),
                  callbackSetter<W>(&W::pointerDown))
        .property("onPointerUp", callbackGetter<W>(&W::pointerUp),
                  callbackSetter<W>(&W::pointerUp));
}

}  // namespace

void bindEvent(lua_State* L) {
    Class<VoidEvent> c(L, "Korvane.ui.UIEvent");
    c.ctor<>().tostring([](const VoidEvent&) { return "Korvane.ui.UIEvent"; });
    // With no argument types given, Invoke takes nothing and listeners are called with nothing.
    eventMembers<VoidEvent>(c);
}

void bindUIData(lua_State* L) {
    Class<UIData>(L, "Korvane.ui.UIData")
        .base<engine::Component>()
        .property("type", &UIData::type)
        .property("param", &UIData::param)
        .tostring([](const UIData& d) { return "UIData (" + d.sceneObject().name() + ")"; });
}

void bindUIScrollContent(lua_State* L) {
    Class<UIScrollContent>(L, "Korvane.ui.UIScrollContent")
        .base<engine::Component>()
        .property("onSizeChange", &UIScrollContent::onSizeChange)
        .property(
            "onPositionChange",
            [](const UIScrollContent& c) { return scriptOf(c.onPositionChange); },
            [](UIScrollContent& c, ScriptFunction fn) {
                // Scripts get no position with the call, as plainCallback invokes the function
                // without arguments.
                c.onPositionChange = plainCallback(std::move(fn));
            })
        .tostring([](const UIScrollContent& c) {
            return "UIScrollContent (" + c.sceneObject().name() + ")";
        });
}

void bindUIScrollView(lua_State* L) {
    Class<UIScrollView>(L, "Korvane.ui.UIScrollView")
        .base<engine::Component>()
        .tostring(
            [](const UIScrollView& v) { return "UIScrollView (" + v.sceneObject().name() + ")"; });
}

void bindUIHotArea(lua_State* L) {
    Class<UIHotArea> c(L, "Korvane.ui.UIHotArea");
    c.base<engine::canvas::Graphic>();
    hotAreaMembers(c).tostring(
        [](const UIHotArea& a) { return "UIHotArea (" + a.sceneObject().name() + ")"; });
}

void bindUIHotArea2(lua_State* L) {
    Class<UIHotArea2> c(L, "Korvane.ui.UIHotArea2");
    // Graphic is the script base here as for UIHotArea, so the shared members do not come from a
    // script base class and hotAreaMembers has to add them again.
    c.base<engine::canvas::Graphic>();
    hotAreaMembers(c)
        .method("OnBeginDrag", &UIHotArea2::OnBeginDrag)
        .method("OnDrag", &UIHotArea2::OnDrag)
        .method("OnEndDrag", &UIHotArea2::OnEndDrag)
        .property("onBeginDrag", callbackGetter<UIHotArea2>(&UIHotArea2::beginDrag),
                  callbackSetter<UIHotArea2>(&UIHotArea2::beginDrag))
        .property("onDrag", callbackGetter<UIHotArea2>(&UIHotArea2::drag),
                  callbackSetter<UIHotArea2>(&UIHotArea2::drag))
        .property("onEndDrag", callbackGetter<UIHotArea2>(&UIHotArea2::endDrag),
                  callbackSetter<UIHotArea2>(&UIHotArea2::endDrag))
        .tostring(
            [](const UIHotArea2& a) { return "UIHotArea2 (" + a.sceneObject().name() + ")"; });
}

}  // namespace Korvane::ui::wrap
