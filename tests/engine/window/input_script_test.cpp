// The input state as scripts see it, fed through a headless window's event queue.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/lua/state.h"
#include "engine/window/bind/input_module.h"
#include "engine/window/window.h"

namespace {

using engine::lua::Value;

class InputScriptTest : public ::testing::Test {
  protected:
    InputScriptTest() {
        engine::lua::installInputBindings();
        engine::WindowOptions o;
        o.width = 200;
        o.height = 100;
        o.mode = engine::WindowMode::Headless;
        window = std::make_unique<engine::Window>(o);
        state = std::make_unique<engine::lua::State>();
    }
    Value eval(const std::string& code) {
        auto r = state->doString(code);
        return r.empty() ? Value() : r[0];
    }
    std::string error(const std::string& code) {
        try {
            state->doString(code);
        } catch (const engine::lua::ScriptError& e) {
            return e.text();
        }
        ADD_FAILURE() << "no error from: " << code;
        return {};
    }

    std::unique_ptr<engine::Window> window;
    std::unique_ptr<engine::lua::State> state;
};

TEST_F(InputScriptTest, ReadsInjectedKeysAndTouches) {
    engine::inject::key(engine::keys::BackQuote, true);
    engine::inject::touch(3, engine::TouchPhase::Began, 10, 20);
    window->pumpEvents();
    auto r = state->doString(R"(
        local t = engine.Input.GetTouch(0)
        return engine.Input.GetKeyDown('`'), engine.Input.GetKey('tab'), engine.Input.touchCount,
               t.fingerId, t.position.y, t.phase == engine.TouchPhase.Began
    )");
    EXPECT_TRUE(r[0].asBool());
    EXPECT_FALSE(r[1].asBool());
    EXPECT_EQ(r[2].asInt(), 1);
    EXPECT_EQ(r[3].asInt(), 3);
    EXPECT_NEAR(r[4].asNumber(), 20, 0.01);
    EXPECT_TRUE(r[5].asBool());
    EXPECT_NE(error("engine.Input.GetKey('nokey')").find("unknown key 'nokey'"), std::string::npos);
    // A script's made-up input arrives the way the window's does, in the next frame.
    state->doString("engine.Input.InjectKey('tab', true); engine.Input.InjectMouseMove(12, 34)");
    EXPECT_FALSE(eval("return engine.Input.GetKey('tab')").asBool());
    window->pumpEvents();
    EXPECT_TRUE(eval("return engine.Input.GetKeyDown('tab')").asBool());
    EXPECT_EQ(eval("return engine.Input.mousePosition.y").asInt(), 34);
    EXPECT_NE(error("engine.Input.GetTouch(1)").find("no touch 1"), std::string::npos);
}

}  // namespace
