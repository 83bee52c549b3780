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

KeyCode key(std::string_view name) {
    if (auto k = keyFromName(name)) return *k;
    throw std::invalid_argument("unknown key '" + std::string(name) + "'");
}

}  // namespace

void bindInputModule(lua_State* L) {
    Module(L, "engine.TouchPhase")
        .constant("Began", int(TouchPhase::Began))
        .constant("Moved", int(TouchPhase::Moved))
        .constant("Stationary", int(TouchPhase::Stationary))
        .constant("Ended", int(TouchPhase::Ended))
        .constant("Canceled", int(TouchPhase::Canceled));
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
    Class<InputClass>(L, "engine.Input")
        .staticMethod("GetKey", [](std::string_view k) { return input().key(key(k)); })
        .staticMethod("GetKeyDown", [](std::string_view k) { return input().keyDown(key(k)); })
        .staticMethod("GetKeyUp", [](std::string_view k) { return input().keyUp(key(k)); })
        .staticProperty("anyKeyDown", [] { return input().anyKeyDown(); })
        .staticProperty("inputString", [] { return input().text(); })
        .staticProperty("mousePosition",
                        [] {
                            return Vector3{input().mouseX(), input().mouseY(), 0};
                        })
        .staticProperty("mouseScrollDelta",
                        [] {
                            return Vector2{input().scrollX(), input().scrollY()};
                        })
        .staticMethod("GetMouseButton", [](int b) { return input().mouseButton(b); })
        .staticMethod("GetMouseButtonDown", [](int b) { return input().mouseButtonDown(b); })
        .staticMethod("GetMouseButtonUp", [](int b) { return input().mouseButtonUp(b); })
        .staticProperty("touchCount", [] { return int(input().touches().size()); })
        // Made-up input for scripted runs: it reaches the state in the next frame, through
        // the same queue as the window's own events.
        .staticMethod("InjectKey", [](std::string_view k, bool down) { inject::key(key(k), down); })
        .staticMethod("InjectMouseMove", [](float x, float y) { inject::mouseMove(x, y); })
        .staticMethod("InjectMouseButton", [](int b, bool down) { inject::mouseButton(b, down); })
        .staticMethod("InjectTouch",
                      [](double id, int phase, float x, float y) {
                          if (phase < 0 || phase > int(TouchPhase::Canceled))
                              throw std::invalid_argument("phase is one of engine.TouchPhase");
                          inject::touch(std::int64_t(id), TouchPhase(phase), x, y);
                      })
        .staticMethod("GetTouch", [](int i) {
            const auto& all = input().touches();
            if (i < 0 || std::size_t(i) >= all.size())
                throw std::out_of_range("no touch " + std::to_string(i) + " (touchCount is " +
                                        std::to_string(all.size()) + ")");
            return all[std::size_t(i)];
        });
}

void installInputBindings() {
    addEngineModuleBinder(&bindInputModule);
}

}  // namespace engine::lua
