/*
 * Gives the test scripts their native functions: each one either injects input into the engine or
 * asks the current TestRunner. Positions cross over as fractions of the screen, so what centre
 * returns can go straight to move at any resolution. Functions that need a runner throw without
 * one, while findLog and overdue then answer empty.
 */
#include "src/devtools/test_native.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "engine/canvas/canvas.h"
#include "engine/canvas/rect_transform.h"
#include "engine/gfx/camera.h"
#include "engine/gfx/device.h"
#include "engine/lua/bind.h"
#include "engine/window/window.h"
#include "src/devtools/test_runner.h"

namespace Ambrel::devtools {
namespace {

// Fractions of the screen from its top-left corner to the input's pixels from the lower left.
void pointAt(float fx, float fy) {
    // The last pixel is size minus one: at 800 by 600, (1, 0) becomes (799, 599) and (0, 1)
    // becomes (0, 0).
    float w = float(engine::device().screenWidth()), h = float(engine::device().screenHeight());
    engine::inject::mouseMove(fx * (w - 1), (1 - fy) * (h - 1));
}

std::optional<std::tuple<float, float>> centreOf(engine::SceneObject* o) {
    if (!o) return std::nullopt;
    auto* rt = o->getComponent<engine::canvas::RectTransform>();
    auto* canvas = engine::canvas::Canvas::of(*o);
    if (!rt || !canvas) return std::nullopt;
    auto c = rt->worldCorners();
    engine::Vector3 mid{(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2, (c[0].z + c[2].z) / 2};
    // Without a camera the corners already count as screen pixels.
    if (auto* cam = canvas->camera()) mid = cam->worldToScreenPoint(mid);
    float w = float(engine::device().screenWidth()), h = float(engine::device().screenHeight());
    // The inverse of pointAt: x = 200 on a screen 801 wide gives 0.25. The max keeps a one-pixel
    // screen from dividing by zero; a centre off the screen gives a fraction outside 0 to 1.
    return std::tuple<float, float>{mid.x / std::max(1.0f, w - 1),
                                    1 - mid.y / std::max(1.0f, h - 1)};
}

std::tuple<int, std::string, int> findLog(const std::vector<engine::lua::Value>& texts, int after) {
    auto* r = TestRunner::current();
    // The cursor comes back unmoved, so a later poll skips no line.
    if (!r) return {0, "", after};
    std::vector<std::string> wanted;
    for (auto& t : texts) wanted.push_back(t.asString());
    auto found = r->findLog(wanted, after);
    return {found.line, found.text, found.scanned};
}

TestRunner& runner() {
    auto* r = TestRunner::current();
    if (!r) throw std::logic_error("no test runs");
    return *r;
}

}  // namespace

void bindTestNatives(lua_State* L) {
    using namespace engine::lua;
    Module(L, "__ambrel_test_native")
        .function(
            "move", +[](float x, float y) { pointAt(x, y); })
        .function(
            "button", +[](bool down) { engine::inject::mouseButton(0, down); })
        .function(
            "key",
            +[](const std::string& name) {
                auto k = engine::keyFromName(name);
                if (!k) throw std::invalid_argument("unknown key '" + name + "'");
                // Press and release go in together, so a script cannot hold a key down with this.
                engine::inject::key(*k, true);
                engine::inject::key(*k, false);
            })
        .function(
            "centre", +[](engine::SceneObject* o) { return centreOf(o); })
        .function(
            "clock",
            +[] {
                // Set once per process, on the first call, so the clock runs on when a fresh game
                // gets a new Lua state.
                static const auto start = std::chrono::steady_clock::now();
                return std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
                    .count();
            })
        .function("findLog", &findLog)
        .function(
            "overdue", +[] { return TestRunner::current() ? runner().overdue() : std::string(); })
        .function(
            "expectRestart", +[] { runner().expectRestart(); })
        .function(
            "shot", +[](const std::string& name) { runner().shot(name); });
}

}  // namespace Ambrel::devtools
