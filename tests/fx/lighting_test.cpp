// The scene's light, fog and tint values as every shader reads them after a frame step, and
// objects that spin only while a camera sees them.
#include <gmock/gmock.h>

#include <cmath>
#include <functional>
#include <limits>

#include "engine/gfx/null/null_device.h"
#include "engine/gfx/renderer.h"
#include "src/fx/fx_components.h"
#include "src/fx/rotate.h"
#include "src/fx/scene_data.h"
#include "src/fx/scene_light_mgr.h"
#include "src/fx/screen_soft.h"
#include "tests/fx/fx_fixture.h"

namespace fx_test {
namespace {

using engine::Color;

::testing::AssertionResult same(const Color& got, const Color& want, float tol = 1e-5f) {
    // The second argument is the wanted value and picks the rule. NaN and infinity need rules of
    // their own: a difference with a wanted NaN is NaN, and so is infinity minus infinity, and
    // "NaN > tol" is false, which would let a mismatch pass.
    auto off = [&](float a, float b) {
        if (std::isnan(b)) return !std::isnan(a);
        if (std::isinf(b)) return a != b;
        return std::fabs(a - b) > tol;
    };
    if (off(got.r, want.r) || off(got.g, want.g) || off(got.b, want.b) || off(got.a, want.a))
        return ::testing::AssertionFailure()
               << "got (" << got.r << ", " << got.g << ", " << got.b << ", " << got.a << "), want ("
               << want.r << ", " << want.g << ", " << want.b << ", " << want.a << ")";
    return ::testing::AssertionSuccess();
}

// Reads the values back from the device's global shader values, the place where the manager's work
// ends up. No camera is made here, so the values do not depend on anything being drawn.
class Lighting : public ::testing::Test {
  protected:
    SceneLightMgr& manager() {
        // A new object and manager on each call, so its fields start at their defaults.
        return world.engine->createObject("light").addComponent<SceneLightMgr>();
    }
    float f(const char* n) { return device.globals().getFloat(n); }
    Color c(const char* n) { return device.globals().getColor(n); }

    engine::NullDevice device{64, 64};
    World world{device};
};

TEST_F(Lighting, TheDefaultsGoOutAsTwelveGlobalValues) {
    manager();
    world.frame();
    const Color grey{0.7f, 0.7f, 0.7f, 1};
    // Five colours here and seven values below make the twelve.
    for (auto* n : {"_Ambient", "_ObjDiffuse", "_ObjSpecular", "_CharDiffuse", "_CharSpecular"}) {
        SCOPED_TRACE(n);
        EXPECT_TRUE(same(c(n), grey));
    }
    EXPECT_FLOAT_EQ(f("_FogStart"), 12);
    // Intensity over span: 1 / (50 - 12) = 1 / 38, with the default end of 50.
    EXPECT_NEAR(f("_FogIncrease"), 1.0 / 38, 1e-7);
    EXPECT_TRUE(same(c("_FogColor1"), {0, 0.8f, 1, 1}));
    EXPECT_TRUE(same(c("_ColorDelta"), {0.6f, 0, -0.3f, 0}));
    EXPECT_FLOAT_EQ(f("_Color1Y"), 20);
    // One over the vary range, so 0.1 means a range of 10. The 20 above fits a middle of 15 plus
    // half that range.
    EXPECT_FLOAT_EQ(f("_ColorYDelta"), 0.1f);
    // The tint is sent divided by its brightness, so its weighted channels add up to 1: 0.299 *
    // 0.39656 + 0.587 * 1.32188 + 0.114 * 0.92531 = 1. Only the proportions of the tint survive.
    EXPECT_TRUE(same(c("_HarmoneyColor"), {0.39656f, 1.32188f, 0.92531f, 1}));
}

TEST_F(Lighting, EachCaseOfTheFormulas) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        std::function<void(SceneLightMgr&)> set;
        std::function<void()> check;
    };
    // Each case changes the fields of a fresh manager, and its check reads the globals after one
    // frame. Whatever a case leaves unset goes out with its default.
    const Case cases[] = {
        {"intensities scale all four channels",
         [](SceneLightMgr& m) {
             m._Ambient = {0.5f, 0.25f, 1, 0.5f};
             m._AmbientIntensity = 2;
             m._CharSpecularIntensity = 0;
         },
         [&] {
             // 0.5, 0.25, 1 and 0.5 times 2: alpha is scaled like the rest, and 2 is not clamped
             // to 1.
             EXPECT_TRUE(same(c("_Ambient"), {1, 0.5f, 2, 1}));
             EXPECT_TRUE(same(c("_CharSpecular"), {0, 0, 0, 0}));
         }},
        {"fog switched off sends an increase of 0 and the rest as computed",
         [](SceneLightMgr& m) { m._FogEnable = false; },
         [&] {
             EXPECT_EQ(f("_FogIncrease"), 0);
             EXPECT_FLOAT_EQ(f("_FogStart"), 12);
             EXPECT_TRUE(same(c("_ColorDelta"), {0.6f, 0, -0.3f, 0}));
             EXPECT_FLOAT_EQ(f("_Color1Y"), 20);
         }},
        {"start 0, end 100, intensity 2",
         [](SceneLightMgr& m) {
             m._FogStart = 0;
             m._FogEnd = 100;
             m._FogIntensity = 2;
         },
         [&] { EXPECT_FLOAT_EQ(f("_FogIncrease"), 0.02f); }},
        {"white tint at half alpha",
         [](SceneLightMgr& m) {
             m._HarmoneyColor = {1, 1, 1, 0.5f};
         },
         [&] {
             // White has a brightness of 1 and stays as it is. The half alpha does not reach the
             // shader, which gets 1.
             EXPECT_TRUE(same(c("_HarmoneyColor"), {1, 1, 1, 1}));
         }},
        {"unguarded: an empty fog span, a vary range of 0, a black tint",
         [](SceneLightMgr& m) {
             m._FogEnd = m._FogStart;
             m._FogVaryRange = 0;
             m._HarmoneyColor = {0, 0, 0, 1};
         },
         [&] {
             // The span is 12 - 12 = 0, and a positive float divided by zero is infinity. The
             // black tint below is 0 / 0, which gives NaN in the three colour channels while alpha
             // stays 1.
             EXPECT_EQ(f("_FogIncrease"), inf);
             EXPECT_EQ(f("_ColorYDelta"), inf);
             EXPECT_FLOAT_EQ(f("_Color1Y"), 15);
             EXPECT_TRUE(same(c("_HarmoneyColor"), {nan, nan, nan, 1}));
         }},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        auto& m = manager();
        // The fields must be set before the frame, because the frame is what sends them out.
        k.set(m);
        world.frame();
        k.check();
        // The manager is removed before the next case, so two of them never write the same
        // globals.
        m.sceneObject().destroy();
        world.frame();
    }
}

TEST_F(Lighting, ValuesFollowTheFieldsAndStayAfterTheManagerGoes) {
    auto& m = manager();
    world.frame();
    m._FogStart = 3;
    // Setting a field touches nothing on the device. The manager copies its fields out during the
    // frame.
    EXPECT_FLOAT_EQ(f("_FogStart"), 12) << "not before the next frame step";
    world.frame();
    EXPECT_FLOAT_EQ(f("_FogStart"), 3);
    m.setEnabled(false);
    m._FogStart = 4;
    world.frame();
    // A disabled manager stops sending, so the 4 never arrives and the last value sent stays.
    EXPECT_FLOAT_EQ(f("_FogStart"), 3);
    m.sceneObject().destroy();
    world.frame();
    // The values live in the device, so destroying the component does not reset them.
    EXPECT_FLOAT_EQ(f("_FogStart"), 3);
}

// Adds a camera, without which nothing would count as seen, and a small texture for the sprites.
class Spin : public Lighting {
  protected:
    Spin() {
        world.camera();
        white = device.createTexture(4, 4);
    }
    // A unit sprite at (x, 0) turned 90 degrees about the world's x axis, so its own third axis
    // is not the world's.
    Rotate& spinner(float x) {
        auto& o = world.engine->createObject("spinner");
        auto& t = engine::Transform::of(o);
        t.localPosition = {x, 0, 0};
        t.localRotation = engine::Quaternion::euler({90, 0, 0});
        // Four texels at four texels per unit make a sprite one unit wide, with its pivot in the
        // middle.
        o.addComponent<engine::SpriteRenderer>().sprite = std::make_shared<engine::Sprite>(
            white, engine::Rect{0, 0, 4, 4}, engine::Vector2{0.5f, 0.5f}, 4.0f);
        // The renderer on the same object is what a camera can see. Rotate has no picture of its
        // own.
        return o.addComponent<Rotate>();
    }
    // The turn from a to b in degrees; the half-angle's sine is exact where acos is not.
    static float angleBetween(const engine::Quaternion& a, const engine::Quaternion& b) {
        // The rotation that leads from a to b. Since q and -q are the same turn, the absolute
        // value of w below keeps the angle between 0 and 180 degrees.
        auto d = a.inverse() * b;
        float s = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        return 2 * std::atan2(s, std::fabs(d.w)) * 180 / 3.14159265f;
    }
    std::shared_ptr<engine::Texture> white;
};

TEST_F(Spin, AQuarterTurnAboutItsOwnAxisInHalfASecondOfVisibleFrames) {
    auto& r = spinner(0);
    auto& t = engine::Transform::of(r.sceneObject());
    const auto start = t.localRotation;
    world.frame();  // first seen in this frame's render step
    ASSERT_TRUE(r.enabled());
    EXPECT_LT(angleBetween(t.localRotation, start), 1e-3f) << "no turn before it was seen";
    // Five frames of 0.1 s are half a second, and at the default speed of 180 degrees a second
    // that is 90 degrees.
    for (int i = 0; i < 5; ++i) world.frame(0.1);
    // Multiplying on the right turns about the object's own axis. On the left it would be the
    // world's axis, which differs here because the sprite starts tilted by 90 degrees.
    const auto want = start * engine::Quaternion::euler({0, 0, 90});
    EXPECT_LT(angleBetween(t.localRotation, want), 0.01f);

    // Out of every camera's sight: it stops after the frame that moved it away.
    t.localPosition = {100, 0, 0};
    world.frame();
    EXPECT_FALSE(r.enabled());
    // Taken after the frame that moved it away, because the component was still enabled when that
    // frame began and may have turned once more.
    const auto away = t.localRotation;
    for (int i = 0; i < 5; ++i) world.frame();
    EXPECT_LT(angleBetween(t.localRotation, away), 1e-4f);
    // Seen again: it goes on.
    t.localPosition = {0, 0, 0};
    // This frame's render step sees the object again, which enables the component but comes too
    // late for a turn. The next frame, 0.5 s long, therefore makes the whole 90 degrees counted
    // from away.
    world.frame();
    EXPECT_TRUE(r.enabled());
    world.frame(0.5);
    EXPECT_LT(angleBetween(t.localRotation, away * engine::Quaternion::euler({0, 0, 90})), 0.01f);
}

TEST_F(Spin, AnObjectNoCameraEverSeesNeverTurns) {
    // The screen is 64 x 64, so the camera sees 2 units to each side, and x = 100 is far outside.
    auto& r = spinner(100);
    auto& t = engine::Transform::of(r.sceneObject());
    const auto start = t.localRotation;
    // Ten frames of 0.1 s would make half a turn at the default speed, so a component that ran
    // would show clearly.
    for (int i = 0; i < 10; ++i) world.frame();
    EXPECT_FALSE(r.enabled());
    EXPECT_EQ(t.localRotation, start);
}

}  // namespace
}  // namespace fx_test

namespace fx_test {
namespace {

TEST(SceneFiles, TheEffectsComponentsByNameWithTheirFields) {
    engine::NullDevice device{64, 64};
    World world{device};
    // Registration has to come before instantiate, which finds the component types by the names in
    // the description.
    Ambrel::registerFxComponents(world.engine->registry());
    auto desc = engine::ObjectDesc::parse(nlohmann::json::parse(R"({
        "name": "lamp", "components": [
            {"type": "SceneLightMgr", "_FogStart": 3, "_FogEnable": false,
             "_HarmoneyColor": [1, 0.5, 0.25, 1]},
            {"type": "Rotate", "_RotateSpeed": [0, 90, 0]},
            {"type": "ScreenSoft", "_Range": 0.07, "_Center": [0.25, 0.75]},
            {"type": "SceneData", "objType": 4, "objId": 77}]})"),
                                          "a test");
    auto& o = world.engine->instantiate(desc);
    auto* light = o.getComponent<SceneLightMgr>();
    auto* rotate = o.getComponent<Rotate>();
    auto* soft = o.getComponent<Game::Scene::ScreenSoft>();
    auto* data = o.getComponent<Game::Scene::SceneData>();
    // Stops the test if any component is missing, since the lines below dereference all four
    // pointers.
    ASSERT_TRUE(light && rotate && soft && data);
    EXPECT_EQ(light->_FogStart, 3);
    EXPECT_FALSE(light->_FogEnable);
    // The array's second entry is green. 0.5 and 0.75 are exact as floats and can be compared with
    // EXPECT_EQ, while 0.07 is not and needs EXPECT_FLOAT_EQ.
    EXPECT_EQ(light->_HarmoneyColor.g, 0.5f);
    EXPECT_EQ(light->_FogEnd, 50) << "a field the file leaves out keeps its default";
    EXPECT_EQ(rotate->_RotateSpeed.y, 90);
    EXPECT_FLOAT_EQ(soft->_Range, 0.07f);
    EXPECT_EQ(soft->_Center.y, 0.75f);
    EXPECT_EQ(data->objType, 4);
    EXPECT_EQ(data->objId, 77);
}

}  // namespace
}  // namespace fx_test
