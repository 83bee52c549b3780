#pragma once
// What the widgets' registration tables share: script functions as widget callbacks (and back),
// and the members of the events.
#include <any>
#include <memory>
#include <string>

#include "engine/canvas/pointer_event.h"
#include "engine/lua/bind.h"
#include "src/ui/callback.h"
#include "src/ui/int_event.h"

namespace Korvane::ui::wrap {

using engine::lua::ScriptFunction;

// The script function a callback was made from (none for one made in C++).
template <class C>
ScriptFunction scriptOf(const C& c) {
    if (const auto* f = std::any_cast<ScriptFunction>(&c.origin())) return *f;
    return {};
}

// A pointer event goes to the script as its own copy (null as nil), since the event system
// reuses its events.
inline Callback<engine::canvas::PointerEvent*> pointerCallback(ScriptFunction fn) {
    if (!fn.valid()) return {};
    return {[fn](engine::canvas::PointerEvent* e) {
                fn.invoke(e ? std::make_shared<engine::canvas::PointerEvent>(*e)
                            : std::shared_ptr<engine::canvas::PointerEvent>());
            },
            fn};
}

inline Callback<> plainCallback(ScriptFunction fn) {
    if (!fn.valid()) return {};
    return {[fn] { fn.invoke(); }, fn};
}

// A listener made from a script function, so that RemoveListener finds it again.
template <class... A>
struct ScriptListener {
    ScriptFunction fn;
    void operator()(A... args) const { fn.invoke(args...); }
};

// AddListener, RemoveListener, RemoveAllListeners and Invoke of an event class; `args` names
// what a listener is called with ("link: integer").
template <class E, class... A>
void eventMembers(engine::lua::Class<E>& c, std::string_view args = {}) {
    using engine::lua::help;
    const std::string listener = "listener(" + std::string(args) + ")";
    const std::string value = args.substr(0, args.find(':')).empty()
                                  ? std::string("value")
                                  : std::string(args.substr(0, args.find(':')));
    c.method(
         "AddListener",
         [](E& e, ScriptFunction fn) {
             if (fn.valid()) e.AddListener(ScriptListener<A...>{fn});
         },
         help("Adds a listener, called at each Invoke.", {listener}))
        .method(
            "RemoveListener",
            [](E& e, ScriptFunction fn) {
                e.RemoveListenersWhere([&](const typename E::Listener& l) {
                    const auto* s = l.template target<ScriptListener<A...>>();
                    return s && s->fn == fn;
                });
            },
            help("Removes every listener made from that function.", {listener}))
        .method(
            "RemoveAllListeners", [](E& e) { e.RemoveAllListeners(); },
            help("Removes every listener."))
        .method(
            "Invoke", [](E& e, A... a) { e.Invoke(a...); },
            sizeof...(A) ? help("Calls every listener with the value.", {value})
                         : help("Calls every listener."));
}

}  // namespace Korvane::ui::wrap
