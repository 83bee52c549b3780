/*
 * Exposes the window's input state to Lua scripts as static members of engine.Input, plus
 * engine.Touch and the TouchPhase constants. Reads go straight to the process-wide input(), so
 * their answers change only when the window pumps its events. The Inject functions take the other
 * direction: they queue events through inject, which throws std::logic_error when no window is
 * open, and a read straight after one still sees the old state. Key names pass through one helper
 * that turns them into key codes.
 */
#include "engine/window/bind/input_module.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/core/math.h"
#include "engine/lua/bind.h"
#include "engine/lua/classes/engine_module.h"
#include "engine/window/window.h"

namespace engine::lua {
namespace {

// A class with static members only.
struct InputClass {};

// Throws on an unknown name, so a misspelt key in a script is reported rather than reading as not
// held. In the lambdas below the unqualified key() is this helper, while input().key and
// inject::key take the code it returns.
KeyCode key(std::string_view name) {
    if (auto k = keyFromName(name)) return *k;
    throw std::invalid_argument("unknown key '" + std::string(name) + "'");
}

}  // namespace

void bindInputModule(lua_State* L) {
    Module(L, "engine").enumeration<TouchPhase>();
    // Scripts get the finger id as a double, exact for whole numbers up to 2^53, and the phase as
    // its plain number, from 0 for Began to 4 for Canceled.
    Class<Touch>(L, "engine.Touch")
        .property("fingerId", [](const Touch& t) { return double(t.id); })
        .property("position",
                  [](const Touch& t) {
                      return Vector2{t.x, t.y};
                  })
        .property("deltaPosition",
                  [](const Touch& t) {
                      return Vector2{t.deltaX, t.deltaY};
                  })
        .property("phase", [](const Touch& t) { return int(t.phase); });
    // Mouse buttons are not checked here: Input answers false for a number outside 0 to 2, whereas
    // a bad key name throws.
    Class<InputClass>(L, "engine.Input")
        .staticMethod(
            "GetKey", [](std::string_view k) { return input().key(key(k)); },
            help("Whether the named key is held.", {"name"}))
        .staticMethod(
            "GetKeyDown", [](std::string_view k) { return input().keyDown(key(k)); },
            help("Whether the named key went down this frame.", {"name"}))
        .staticMethod(
            "GetKeyUp", [](std::string_view k) { return input().keyUp(key(k)); },
            help("Whether the named key went up this frame.", {"name"}))
        .staticProperty("anyKeyDown", [] { return input().anyKeyDown(); })
        .staticProperty("inputString", [] { return input().text(); })
        .staticProperty("mousePosition",
                        [] {
                            // The mouse has no depth, so z is a constant 0.
                            return Vector3{input().mouseX(), input().mouseY(), 0};
                        })
        .staticProperty("mouseScrollDelta",
                        [] {
                            return Vector2{input().scrollX(), input().scrollY()};
                        })
        .staticMethod(
            "GetMouseButton", [](int b) { return input().mouseButton(b); },
            help("Whether the mouse button (0 left, 1 right, 2 middle) is held.", {"button"}))
        .staticMethod(
            "GetMouseButtonDown", [](int b) { return input().mouseButtonDown(b); },
            help("Whether the mouse button went down this frame.", {"button"}))
        .staticMethod(
            "GetMouseButtonUp", [](int b) { return input().mouseButtonUp(b); },
            help("Whether the mouse button went up this frame.", {"button"}))
        .staticProperty("touchCount", [] { return int(input().touches().size()); })
        // Made-up input for scripted runs: it reaches the state in the next frame, through
        // the same queue as the window's own events.
        .staticMethod(
            "InjectKey", [](std::string_view k, bool down) { inject::key(key(k), down); },
            help("Presses or releases the named key in the next frame.", {"name", "down"}))
        .staticMethod(
            "InjectMouseMove", [](float x, float y) { inject::mouseMove(x, y); },
            help("Moves the mouse to screen pixels in the next frame.", {"x", "y"}))
        .staticMethod(
            "InjectMouseButton", [](int b, bool down) { inject::mouseButton(b, down); },
            help("Presses or releases a mouse button in the next frame.", {"button", "down"}))
        .staticMethod(
            "InjectTouch",
            [](double id, int phase, float x, float y) {
                // Checked before the cast, as a script can pass any integer. The upper bound holds
                // only while Canceled is the last enumerator; a phase added after it would be
                // refused.
                if (phase < 0 || phase > int(TouchPhase::Canceled))
                    throw std::invalid_argument("phase is one of engine.TouchPhase");
                // The cast drops a fraction, so an id of 2.7 reaches finger 2.
                inject::touch(std::int64_t(id), TouchPhase(phase), x, y);
            },
            help("A touch of a finger in a phase (an engine.TouchPhase) at screen pixels, in the "
                 "next frame.",
                 {"fingerId", "phase", "x", "y"}))
        .staticMethod(
            "GetTouch",
            [](int i) {
                const auto& all = input().touches();
                // With a touchCount of 2, indices 0 and 1 pass and 2 throws.
                if (i < 0 || std::size_t(i) >= all.size())
                    throw std::out_of_range("no touch " + std::to_string(i) + " (touchCount is " +
                                            std::to_string(all.size()) + ")");
                // The lambda's deduced return type makes this a copy, so the result does not refer
                // into the touch list, which changes with later events.
                return all[std::size_t(i)];
            },
            help("The touch at a 0-based index below touchCount.", {"index"}));
}

void installInputBindings() {
    // Hands over the function's address without needing a Lua state, so it belongs before the
    // creation of the states that should have Input.
    addEngineModuleBinder(&bindInputModule);
}

}  // namespace engine::lua
