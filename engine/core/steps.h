#pragma once
// Calls into components from the engine, each guarded: an exception escaping a step is
// reported with where it came from, and the caller goes on.
#include <string>

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/scene_object.h"

namespace engine {

struct Steps {
    template <class F>
    static void guarded(Component& c, const char* step, F&& f) {
        try {
            f();
        } catch (...) {
            Engine::reportException(std::current_exception(), where(c, step));
        }
    }
    static std::string where(const Component& c, const char* step) { return c.where(step); }

    static void awake(Component& c) {
        c.awoken_ = true;
        guarded(c, "awake", [&] { c.awake(); });
    }
    static void enable(Component& c) {
        c.onEnableCalled_ = true;
        guarded(c, "onEnable", [&] { c.onEnable(); });
    }
    static void disable(Component& c) {
        if (!c.onEnableCalled_) return;
        c.onEnableCalled_ = false;
        guarded(c, "onDisable", [&] { c.onDisable(); });
    }
    static void start(Component& c) {
        c.started_ = true;
        guarded(c, "start", [&] { c.start(); });
    }
    static void fixedUpdate(Component& c) {
        guarded(c, "fixedUpdate", [&] { c.fixedUpdate(); });
    }
    static void update(Component& c) {
        guarded(c, "update", [&] { c.update(); });
    }
    static void lateUpdate(Component& c) {
        guarded(c, "lateUpdate", [&] { c.lateUpdate(); });
    }
    static void pause(Component& c, bool p) {
        guarded(c, "onPause", [&] { c.onPause(p); });
    }
    static void visible(Component& c, bool v) {
        if (v)
            guarded(c, "onBecameVisible", [&] { c.onBecameVisible(); });
        else
            guarded(c, "onBecameInvisible", [&] { c.onBecameInvisible(); });
    }
    static void destroyed(Component& c) {
        disable(c);
        if (c.awoken_) guarded(c, "onDestroy", [&] { c.onDestroy(); });
    }
    static bool message(Component& c, std::string_view method, std::string_view text) {
        // A handler that threw took the message (its failure is reported).
        bool handled = true;
        guarded(c, "onMessage", [&] { handled = c.onMessage(method, text); });
        return handled;
    }
    // Attaches without the creation step: scene loading runs those once the tree is built.
    static void attachQuiet(SceneObject& o, std::unique_ptr<Component> c) {
        o.attach(std::move(c), false);
    }
    static void finishTask(Component& c, TaskState& s) { c.finishTask(s); }
    // Whether the per-frame passes step this component now.
    static bool steps(const Component& c) {
        return c.started_ && c.enabled_ && c.alive() && c.owner_->activeInHierarchy();
    }
    static bool wantsStart(const Component& c) {
        return !c.started_ && c.enabled_ && c.alive() && c.owner_->activeInHierarchy();
    }
};

}  // namespace engine
