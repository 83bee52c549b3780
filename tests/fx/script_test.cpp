// The effects as scripts reach them through the shell's binding table: module paths, statics,
// components by name, defaults and the fixed error texts.
#include <gmock/gmock.h>

#include "engine/gfx/bind/gfx_module.h"
#include "engine/gfx/components.h"
#include "engine/gfx/null/null_device.h"
#include "engine/lua/bind.h"
#include "engine/lua/state.h"
#include "src/fx/fx_components.h"
#include "src/fx/screen_shot.h"
#include "src/fx/screen_soft.h"
#include "src/script/surface/binding_table.h"
#include "tests/fx/fx_fixture.h"
#include "tests/support/log_capture.h"

namespace fx_test {
namespace {

using ::testing::HasSubstr;

// Every test gets a new device, world and Lua state. The chunks of one test share that state, so
// the globals made in the constructor (cam, camera, shader) and those a test sets itself (mgr,
// soft) stay visible to later chunks.
class Scripts : public ::testing::Test {
  protected:
    Scripts() {
        device.loadShaderFolder(kShaderFolder);
        engine::lua::installGraphicsBindings();
        Ambrel::registerFxComponents(world.engine->registry());
        engine::registerGraphicsComponents(world.engine->registry());
        // As the script host makes it: the table brings the engine's classes after its global
        // module.
        engine::lua::StateOptions options;
        options.engineModule = false;
        state = std::make_unique<engine::lua::State>(options);
        Ambrel::installBindingTable(state->L());
        state->doString(R"(
            cam = engine.SceneObject.New('cam')
            camera = cam:AddComponent('Camera')
            function shader(name) return engine.Shader.Find(name) end
        )");
    }
    ~Scripts() override {
        // The state ends before the ScreenShot statics are cleared. The members then go in reverse
        // order of declaration, so the world is gone before the device it was built on.
        state.reset();
        device.setLog(nullptr);
        // These shaders are static and outlive the fixture. Left set, they would carry this test's
        // device shaders into the next test.
        ScreenShot::setup(nullptr, nullptr, nullptr);
    }
    // Gives the first result, or a default Value when the chunk returns nothing. A script error is
    // not caught here and fails the test.
    engine::lua::Value eval(const std::string& code) {
        auto r = state->doString(code);
        return r.empty() ? engine::lua::Value() : r[0];
    }
    // Returns the text of the ScriptError the chunk raises. A chunk that runs through marks the
    // test as failed and gives an empty string.
    std::string error(const std::string& code) {
        try {
            state->doString(code);
        } catch (const engine::lua::ScriptError& e) {
            return e.text();
        }
        ADD_FAILURE() << "no error from: " << code;
        return {};
    }

    testing_support::LogCapture quiet;  // the state's notes on native modules it lacks
    engine::NullDevice device{1280, 720};
    World world{device};
    std::unique_ptr<engine::lua::State> state;
};

TEST_F(Scripts, ScreenShotStaticsAndTheDefaultSpread) {
    EXPECT_TRUE(eval("return ScreenShot.New() ~= nil").asBool());
    EXPECT_EQ(error("ScreenShot.New(1)"), "invalid arguments to ctor method: ScreenShot.New");
    state->doString(R"(
        ScreenShot.setup(shader('Effects/ShotBlend'), shader('Effects/ShotBlur'),
                         shader('Effects/ShotEnlarge'))
    )");
    // The three statics take setup's arguments in order, and scripts can read them back by name.
    EXPECT_EQ(eval("return ScreenShot.bc.name .. ' ' .. ScreenShot.gb.name .. ' ' .. "
                   "ScreenShot.sp.name")
                  .asString(),
              "Effects/ShotBlend Effects/ShotBlur Effects/ShotEnlarge");

    // The log is a local, so the device must let go of it before the test body ends. The
    // destructor's setLog(nullptr) would come too late for that.
    engine::PassLog log;
    device.setLog(&log);
    auto r = state->doString(R"(
        local e = ScreenShot.GenerateBlurBlendColorScreenShot(camera, engine.Color.New(0, 0, 0, 0.5))
        return e.width, e.height, e.temporary, camera.targetTexture
    )");
    device.setLog(nullptr);
    ASSERT_EQ(r.size(), 4u);
    // Half of the 1280x720 device on each axis.
    EXPECT_EQ(r[0].asInt(), 640);
    EXPECT_EQ(r[1].asInt(), 360);
    EXPECT_FALSE(r[2].asBool());
    EXPECT_TRUE(r[3].isNil());
    auto lines = Transcript().lines(log);
    ASSERT_FALSE(lines.empty());
    // The numbers fit a spread of 3: 0.003 is three thousandths, and 0.0016875 is 0.003 * 360 /
    // 640.
    EXPECT_THAT(lines, ::testing::Contains(HasSubstr("_Offset=(-0.0016875, 0.003, 0, 0)")))
        << "a spread of 3 when the script leaves it out";

    // Assigning nil in Lua writes through to the C++ static. With one shader gone the call returns
    // nil and raises nothing, while leaving out the colour is an argument error.
    state->doString("ScreenShot.gb = nil");
    EXPECT_EQ(ScreenShot::gb, nullptr);
    EXPECT_TRUE(eval("return ScreenShot.GenerateBlurBlendColorScreenShot(camera, "
                     "engine.Color.New(0, 0, 0, 1), 2) == nil")
                    .asBool());
    EXPECT_EQ(error("ScreenShot.GenerateBlurBlendColorScreenShot(camera)"),
              "invalid arguments to method: ScreenShot.GenerateBlurBlendColorScreenShot");
}

TEST_F(Scripts, SceneLightMgrFieldsAndEquality) {
    auto r = state->doString(R"(
        local o = engine.SceneObject.New('light')
        mgr = o:AddComponent('SceneLightMgr')
        local before = mgr._FogStart
        mgr._FogStart = 2
        mgr._FogEnable = false
        mgr._HarmoneyColor = engine.Color.New(1, 1, 1, 0.5)
        return before, mgr._FogEnable, mgr == mgr
    )");
    EXPECT_FLOAT_EQ(float(r[0].asNumber()), 12);
    EXPECT_FALSE(r[1].asBool());
    EXPECT_TRUE(r[2].asBool());
    // The fields are checked in the device's globals after a frame has run. With _FogEnable off
    // the increase is 0, and the colour's alpha arrives as 1 although the script set 0.5.
    world.frame();
    EXPECT_FLOAT_EQ(device.globals().getFloat("_FogStart"), 2);
    EXPECT_EQ(device.globals().getFloat("_FogIncrease"), 0);
    EXPECT_FLOAT_EQ(device.globals().getColor("_HarmoneyColor").a, 1);

    state->doString("mgr.sceneObject:Destroy()");
    world.frame();
    // Lua does not call __eq when the operand types differ, so mgr == nil would be false without
    // asking. The test therefore calls the metamethod directly.
    EXPECT_TRUE(eval("return getmetatable(mgr).__eq(mgr, nil)").asBool())
        << "a destroyed component equals nil";
    EXPECT_EQ(error("return mgr._FogEnd"), "attempt to index _FogEnd on a nil value");
}

TEST_F(Scripts, ScreenSoftInitAndTunableFieldsInGameScene) {
    auto r = state->doString(R"(
        soft = cam:AddComponent('ScreenSoft')
        soft:Init(shader('Effects/BloomDownsample'), shader('Effects/BloomBlur'),
                  shader('Effects/BloomBright'), shader('Effects/BloomCombine'))
        local on = soft.enabled
        local c = soft._Center
        soft._Center = engine.Vector2.New(0.25, 0.75)
        soft._Color = engine.Color.New(0.5, 0, 0, 1)
        soft._VignetteIntensity = 0.5
        soft:Init(shader('Effects/BloomDownsample'), nil, shader('Effects/BloomBright'),
                  shader('Effects/BloomCombine'))
        return on, c.x, c.y, soft.enabled, getmetatable(soft) ~= nil and Game.Scene.ScreenSoft ~= nil
    )");
    ASSERT_EQ(r.size(), 5u);
    EXPECT_TRUE(r[0].asBool());
    EXPECT_FLOAT_EQ(float(r[1].asNumber()), 0.5f);
    // c was read before the script replaced _Center with (0.25, 0.75) and still holds the default,
    // so a script's copy does not follow later changes.
    EXPECT_FLOAT_EQ(float(r[2].asNumber()), 0.65f);
    EXPECT_FALSE(r[3].asBool()) << "a missing shader switches it off";
    EXPECT_TRUE(r[4].asBool());
    auto* soft = eval("return soft").as<Game::Scene::ScreenSoft>();
    ASSERT_TRUE(soft);
    // The second Init, which switched the component off, left the values set before it in place.
    EXPECT_FLOAT_EQ(soft->_Center.y, 0.75f);
    EXPECT_FLOAT_EQ(soft->_Color.r, 0.5f);
    EXPECT_FLOAT_EQ(soft->_VignetteIntensity, 0.5f);
    // A nil among four arguments is accepted and disables the component; too few arguments raise
    // an error.
    EXPECT_EQ(error("soft:Init(nil)"), "invalid arguments to method: Game.Scene.ScreenSoft.Init");

    r = state->doString(R"(
        local d = cam:AddComponent('SceneData')
        local t0, i0 = d.objType, d.objId
        d.objType = 7
        d.objId = 123456789012
        return t0, i0, d.objType, d.objId
    )");
    EXPECT_EQ(r[0].asInt(), 0);
    EXPECT_EQ(r[1].asNumber(), 0);
    EXPECT_EQ(r[2].asInt(), 7);
    // The id is larger than 32 bits can hold (4294967295 at most), so this fails if it is narrowed
    // on the way in or out.
    EXPECT_EQ(r[3].asNumber(), 123456789012.0);
}

}  // namespace
}  // namespace fx_test
