/*
 * Builds tables that tie a property name to the code that reads and writes it and to a help text.
 * Each table function keeps its table in a local static, made at the first call and returned by
 * reference, so its callers share one object. Script functions become the callbacks the widgets
 * hold by way of pointerCallback or plainCallback, and scriptOf leads back. Tables are joined
 * through with(): the preferred sizes go into both link widgets, and the plain hot area's
 * callbacks into the dragging one.
 */
#pragma once
// The properties of the widgets, each declared once (engine/core/declare.h): the scene files'
// fields and the scripts' properties both come from these tables.
#include <any>
#include <stdexcept>
#include <vector>

#include "engine/core/declare.h"
#include "src/ui/link_image_text.h"
#include "src/ui/ui_button.h"
#include "src/ui/ui_hot_area.h"
#include "src/ui/ui_scroll.h"
#include "src/ui/ui_text.h"
#include "src/ui/wrap_ui_support.h"

namespace Korvane::ui::wrap {

// A pointer callback field as a script property: the script function it was made from, and a
// new callback from the one a script assigns.
template <class W, class M>
auto callbackGetter(PointerCallback M::*field) {
    // W is the class the table is for and M the class that declares the field; they differ for
    // inherited callbacks. For UIHotArea2, the type of &W::pointerClick names UIHotArea, so M is
    // deduced as the base while W, which no parameter mentions, must be written out by the caller.
    // The lambda keeps the member pointer by value, as it outlives this call.
    return [field](const W& w) { return scriptOf(w.*field); };
}
template <class W, class M>
auto callbackSetter(PointerCallback M::*field) {
    // Assignment replaces the whole callback, so a field holds one script function at a time and a
    // second assignment drops the first.
    return [field](W& w, ScriptFunction fn) { w.*field = pointerCallback(std::move(fn)); };
}

// The two link widgets list the text's preferred sizes among their own properties.
template <class T>
const auto& preferredSizeProperties() {
    // Being a template, this gives UIText and LinkImageText a table each. The getters take a T&
    // that is not const because measuring may change the widget: UIText, for one, refreshes its
    // cached text without links.
    static const auto table =
        engine::declare<T>()
            .property(
                "preferredHeight", [](T& t) { return t.preferredHeight(); },
                "Its height wrapped at the rectangle's width, in canvas units.")
            .property(
                "preferredWidth", [](T& t) { return t.preferredWidth(); },
                "Its widest line unwrapped, in canvas units.");
    return table;
}

inline const auto& uiDataProperties() {
    // Plain member pointers are enough here: both strings are read and written directly, with no
    // step to run on a change. registerUIComponents passes this same table on, so a renamed entry
    // changes more than the scripts' view.
    static const auto table =
        engine::declare<UIData>()
            .field("type", &UIData::type, "A kind the scripts give the object.")
            .field("param", &UIData::param, "A value the scripts give the object.");
    return table;
}

inline const auto& uiButtonProperties() {
    using B = UIButton;
    // The callbacks go through the getter and setter pair above, the switches through the button's
    // own methods. The three settings of the continuous click are write-only because UIButton has
    // setters but no getters for them.
    static const auto table =
        engine::declare<B>()
            .property("onPointerClick", callbackGetter<B>(&B::pointerClick),
                      callbackSetter<B>(&B::pointerClick),
                      "Called with the pointer event on a click (and on each repeat).")
            .property("onPointerDown", callbackGetter<B>(&B::pointerDown),
                      callbackSetter<B>(&B::pointerDown),
                      "Called with the pointer event when pressed.")
            .property("onPointerUp", callbackGetter<B>(&B::pointerUp),
                      callbackSetter<B>(&B::pointerUp),
                      "Called with the pointer event when released.")
            .property("Enabled", &B::Enabled, &B::SetEnabled,
                      "A disabled button is grey and ignores the pointer.")
            .property("ClickScale", &B::ClickScale, &B::SetClickScale,
                      "The button shrinks a little while pressed.")
            .writeOnly("EnableContinuousClick", &B::SetEnableContinuousClick,
                       "Holding the button down repeats its click.")
            .writeOnly("StartTriggerTime", &B::SetStartTriggerTime,
                       "Seconds held before the first repeated click.")
            .writeOnly("TriggerInterval", &B::SetTriggerInterval,
                       "Seconds between repeated clicks.");
    return table;
}

inline const auto& uiTextProperties() {
    using T = UIText;
    // onLinkClick hands out the shared event itself, so a listener added to what a script reads is
    // added to the widget's event, while assigning puts another event in its place.
    static const auto table =
        engine::declare<T>()
            .property("onLinkClick", &T::onLinkClick, &T::setOnLinkClick,
                      "The event told the 1-based number of a clicked link.")
            .property("IsLinkText", &T::IsLinkText, &T::SetIsLinkText,
                      "The text's link markup is read and its links are clickable.")
            .with(preferredSizeProperties<T>());
    return table;
}

inline const auto& uiScrollContentProperties() {
    using C = UIScrollContent;
    // The two notifications differ in kind. onSizeChange is a shared event given with a reader
    // only, so listeners are added to it and the list's own listener is kept; onPositionChange is
    // a single callback that an assignment replaces.
    static const auto table =
        engine::declare<C>()
            .property("onSizeChange", &C::onSizeChange,
                      "The event told when the content's size changes.")
            .property(
                "onPositionChange", [](const C& c) { return scriptOf(c.onPositionChange); },
                [](C& c, ScriptFunction fn) { c.onPositionChange = plainCallback(std::move(fn)); },
                "Called with no arguments when the content moves.");
    return table;
}

template <class W>
const auto& hotAreaProperties() {
    // Each area class gets a table of its own, with accessors that take that very class; this is
    // what lets UIHotArea2 merge these three entries into its table.
    static const auto table = engine::declare<W>()
                                  .property("onPointerClick", callbackGetter<W>(&W::pointerClick),
                                            callbackSetter<W>(&W::pointerClick),
                                            "Called with the pointer event on a click.")
                                  .property("onPointerDown", callbackGetter<W>(&W::pointerDown),
                                            callbackSetter<W>(&W::pointerDown),
                                            "Called with the pointer event when pressed.")
                                  .property("onPointerUp", callbackGetter<W>(&W::pointerUp),
                                            callbackSetter<W>(&W::pointerUp),
                                            "Called with the pointer event when released.");
    return table;
}

inline const auto& uiHotArea2Properties() {
    using W = UIHotArea2;
    // The inherited pointer callbacks come in first, instantiated for UIHotArea2 and not for its
    // base, then the three drag callbacks are added.
    static const auto table =
        engine::declare<W>()
            .with(hotAreaProperties<W>())
            .property("onBeginDrag", callbackGetter<W>(&W::beginDrag),
                      callbackSetter<W>(&W::beginDrag),
                      "Called with the pointer event when a drag begins.")
            .property("onDrag", callbackGetter<W>(&W::drag), callbackSetter<W>(&W::drag),
                      "Called with the pointer event as the drag moves.")
            .property("onEndDrag", callbackGetter<W>(&W::endDrag), callbackSetter<W>(&W::endDrag),
                      "Called with the pointer event when the drag ends.");
    return table;
}

inline const auto& linkImageTextProperties() {
    using T = LinkImageText;
    static const auto table =
        engine::declare<T>()
            .property(
                "m_positionList",
                [](const T& t) {
                    std::vector<engine::lua::Value> out;
                    // Scripts get a new list with a copy of each point. Changing the list or a
                    // point in it leaves the widget as it was; a script has to assign the list
                    // back.
                    out.reserve(t.m_positionList.size());
                    for (auto p : t.m_positionList)
                        out.push_back(
                            engine::lua::Value::object(std::make_shared<engine::Vector2>(p)));
                    return out;
                },
                [](T& t, std::vector<engine::lua::Value> list) {
                    // The old points go before the new ones are checked, and the first element of
                    // another type throws. A list of two vectors followed by a number therefore
                    // ends in an error with the two vectors stored.
                    t.m_positionList.clear();
                    for (const auto& v : list) {
                        const auto* p = v.as<engine::Vector2>();
                        if (!p)
                            throw std::invalid_argument("m_positionList holds Vector2 values only");
                        t.m_positionList.push_back(*p);
                    }
                },
                "Where each drawn picture goes, in text order (engine.Vector2, local coordinates).")
            .property(
                "funLoadSprite",
                [](const T& t) {
                    // The pointer form of any_cast gives null, not an exception, when the slot is
                    // empty or holds another type; the script then reads an empty function.
                    const auto* f = std::any_cast<ScriptFunction>(&t.funLoadSprite);
                    return f ? *f : ScriptFunction{};
                },
                [](T& t, ScriptFunction fn) {
                    // An invalid function is stored as an empty any, so clearing the slot leaves
                    // it in the same state as one cleared by assigning an empty any.
                    t.funLoadSprite = fn.valid() ? std::any(fn) : std::any();
                },
                "A slot for the scripts' picture loader; the widget never calls it.")
            .field("textHeight", &T::textHeight,
                   "A slot the scripts set and read; the widget never uses it.")
            .property("onLinkClick", &T::onLinkClick, &T::setOnLinkClick,
                      "The event told the 1-based number of a clicked link, or -1 for none.")
            .with(preferredSizeProperties<T>());
    return table;
}

}  // namespace Korvane::ui::wrap
