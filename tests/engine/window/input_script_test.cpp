// The input state as scripts see it, fed through a headless window's event queue.
#include <memory>
#include <string>

#include "engine/window/bind/input_module.h"
#include "engine/window/window.h"
#include "tests/support/lua_fixture.h"

namespace {

class InputScriptTest : public lua_test::LuaTest {
  public:
    // Before the fixture's state is made: a state gets the classes installed before it.
    static void SetUpTestSuite() { engine::lua::installInputBindings(); }

  protected:
    InputScriptTest() {
        engine::WindowOptions o;
        o.width = 200;
        o.height = 100;
        o.mode = engine::WindowMode::Headless;
        window = std::make_unique<engine::Window>(o);
    }

    std::unique_ptr<engine::Window> window;
};

TEST_F(InputScriptTest, ReadsInjectedKeysAndTouches) {
    engine::inject::key(engine::keys::BackQuote, true);
    engine::inject::touch(3, engine::TouchPhase::Began, 10, 20);
    window->pumpEvents();
    auto r = run(R"(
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
    run("engine.Input.InjectKey('tab', true); engine.Input.InjectMouseMove(12, 34)");
    EXPECT_FALSE(eval("engine.Input.GetKey('tab')").asBool());
    window->pumpEvents();
    EXPECT_TRUE(eval("engine.Input.GetKeyDown('tab')").asBool());
    EXPECT_EQ(eval("engine.Input.mousePosition.y").asInt(), 34);
    EXPECT_NE(error("engine.Input.GetTouch(1)").find("no touch 1"), std::string::npos);
}

}  // namespace
