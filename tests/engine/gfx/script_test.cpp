// The graphics classes as scripts see them, on the offscreen device.
#include "engine/core/engine.h"
#include "engine/gfx/bind/gfx_module.h"
#include "engine/gfx/camera.h"
#include "engine/gfx/components.h"
#include "engine/gfx/render_loop.h"
#include "engine/lua/bind.h"
#include "engine/lua/state.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/log_capture.h"

namespace gfx_test {
namespace {

using engine::lua::Value;

// Runs Lua chunks against the offscreen device and checks the results from C++, through returned
// values, device state or pixels. SetUp builds the bindings, engine, component registry, render
// loop and Lua state in that order, and each test then works through state, eval and error. One
// Lua state serves a whole test, so globals set by one chunk can be read by the next.
class ScriptTest : public GlTest {
  protected:
    void SetUp() override {
        GlTest::SetUp();
        engine::lua::installGraphicsBindings();
        world = std::make_unique<engine::Engine>(&clock);
        engine::registerGraphicsComponents(world->registry());
        loop = std::make_unique<engine::RenderLoop>(*world, *device);
        state = std::make_unique<engine::lua::State>();
    }
    // Takes things down in the reverse of the order they were built: the script state goes while
    // the world and device its values refer to still exist, and the loop goes before the world and
    // device it was given by reference.
    void TearDown() override {
        state.reset();
        loop.reset();
        world.reset();
        GlTest::TearDown();
    }
    // Yields the chunk's first result, or a default Value when it returns nothing; further results
    // are dropped, so tests that need several call doString themselves.
    Value eval(const std::string& code) {
        auto r = state->doString(code);
        return r.empty() ? Value() : r[0];
    }
    // Expects the chunk to fail and hands back the error text. A chunk that succeeds marks the
    // test failed but lets it go on with an empty string; exceptions other than ScriptError pass
    // through.
    std::string error(const std::string& code) {
        try {
            state->doString(code);
        } catch (const engine::lua::ScriptError& e) {
            return e.text();
        }
        ADD_FAILURE() << "no error from: " << code;
        return {};
    }

    testing_support::LogCapture log;
    // The engine is given this clock's address, so the clock is declared first and outlives it.
    engine::ManualClock clock;
    std::unique_ptr<engine::Engine> world;
    std::unique_ptr<engine::RenderLoop> loop;
    std::unique_ptr<engine::lua::State> state;
};

TEST_F(ScriptTest, ShadersMaterialsAndGlobalValues) {
    EXPECT_TRUE(eval("return engine.Shader.Find('Engine/Copy').isSupported").asBool());
    EXPECT_TRUE(eval("return engine.Shader.Find('Nope') == nil").asBool());
    // Find must still return the shader after this, as indexing nil would raise an error; only
    // isSupported turns false.
    device->capabilities().unsupportedShaders.insert("Engine/Copy");
    EXPECT_FALSE(eval("return engine.Shader.Find('Engine/Copy').isSupported").asBool());
    // The copy is made after the values are set and takes them along, then goes its own way:
    // writing 2 to its _Level leaves 0.25 in the first material.
    auto r = state->doString(R"(
        local m = engine.Material.New(engine.Shader.Find('Engine/Sprite'))
        m:SetFloat('_Level', 0.25)
        m:SetColor('_Tint', engine.Color.New(1, 0.5, 0, 1))
        m:SetVector('_Offset', engine.Vector4.New(-0.003214, 0.005714, 0, 0))
        local copy = engine.Material.New(m)
        copy:SetFloat('_Level', 2)
        return m:GetFloat('_Level'), copy:GetFloat('_Level'), copy:GetColor('_Tint').g,
               copy:GetVector('_Offset').x, m:HasProperty('_None'), copy.shader.name
    )");
    ASSERT_EQ(r.size(), 6u);
    EXPECT_FLOAT_EQ(float(r[0].asNumber()), 0.25f);
    EXPECT_FLOAT_EQ(float(r[1].asNumber()), 2);
    EXPECT_FLOAT_EQ(float(r[2].asNumber()), 0.5f);
    EXPECT_FLOAT_EQ(float(r[3].asNumber()), -0.003214f);
    EXPECT_FALSE(r[4].asBool());
    EXPECT_EQ(r[5].asString(), "Engine/Sprite");
    EXPECT_NE(error("engine.Material.New(nil)").find("a material needs a shader"),
              std::string::npos);

    // A value set from Lua must show in the device's own globals and read back in Lua. The green
    // of 1.3 also shows that colours are not clamped to 1.
    state->doString(
        "engine.Graphics.SetGlobalColor('_Harmony', engine.Color.New(0.4, 1.3, 0.9, 1))");
    EXPECT_FLOAT_EQ(device->globals().getColor("_Harmony").g, 1.3f);
    EXPECT_FLOAT_EQ(float(eval("return engine.Graphics.GetGlobalColor('_Harmony').b").asNumber()),
                    0.9f);
}

TEST_F(ScriptTest, TargetsPassesAndCamerasFromAScript) {
    // The second GetTemporary asks for the same 32x16 target with depth 8 just after the first was
    // released, so the pool hands back the same one; rawequal compares identity without any __eq
    // metamethod. Clearing targetTexture after Render makes pixelWidth the screen's again, not 8.
    auto r = state->doString(R"(
        local a = engine.RenderTarget.GetTemporary(32, 16, 8)
        local w, h, d = a.width, a.height, a.depth
        engine.RenderTarget.ReleaseTemporary(a)
        local again = engine.RenderTarget.GetTemporary(32, 16, 8)
        local reused = rawequal(again, a)
        engine.RenderTarget.ReleaseTemporary(again)

        local obj = engine.SceneObject.New('cam')
        obj.transform.localPosition = engine.Vector3.New(0, 0, 10)
        local cam = obj:AddComponent('Camera')
        cam.backgroundColor = engine.Color.New(0, 1, 0, 1)
        local target = engine.RenderTarget.New(8, 4, 24)
        cam.targetTexture = target
        cam:Render()
        cam.targetTexture = nil
        local out = engine.RenderTarget.New(8, 4)
        out:DiscardContents()
        engine.Graphics.Blit(target, out)
        return w, h, d, reused, cam.pixelWidth, engine.Screen.width, out
    )");
    ASSERT_EQ(r.size(), 7u);
    EXPECT_EQ(r[0].asInt(), 32);
    EXPECT_EQ(r[1].asInt(), 16);
    EXPECT_EQ(r[2].asInt(), 8);
    EXPECT_TRUE(r[3].asBool());
    EXPECT_EQ(r[4].asInt(), kSize);
    EXPECT_EQ(r[5].asInt(), kSize);
    auto* out = r[6].as<engine::RenderTarget>();
    ASSERT_TRUE(out);
    // Green got here in two steps: the camera cleared the 8x4 target to its background, then Blit
    // copied that into out, whose earlier discard must not lose the new contents.
    EXPECT_TRUE(near(pixel(device->readPixels(out), 4, 2), {0, 255, 0, 255}));
    EXPECT_EQ(engine::Camera::active().size(), 1u);
}

TEST_F(ScriptTest, TexturesLoadThroughTheFetchInALaterFrame) {
    auto file = pictureDir() / "script-load.png";
    engine::writePng(file, solid(3, 2, {255, 0, 0, 255}));
    // The callbacks store their results in globals for later chunks to read. generic_string gives
    // forward slashes, as backslashes would act as escapes inside the Lua string.
    state->doString("loaded = nil; engine.Texture.Load('" + file.generic_string() +
                    "', function(t, e) loaded = t or e end)\n"
                    "engine.Texture.Load('/no/such.png', function(t, e) failed = e end)");
    // No frame has run yet, so the callback must not have been called from within Load.
    EXPECT_TRUE(eval("return loaded == nil").asBool());
    clock.step(0.1);
    world->runFrame();
    clock.step(0.1);
    world->runFrame();
    EXPECT_EQ(eval("return loaded.width").asInt(), 3);
    EXPECT_EQ(eval("return loaded.height").asInt(), 2);
    EXPECT_FALSE(eval("return failed").asString().empty());
    // The rectangle starts at x = 1 and is 2 wide, so it ends at 3, exactly the picture's right
    // edge.
    state->doString("sprite = engine.Sprite.New(loaded, engine.Rect.New(1, 0, 2, 2))");
    EXPECT_FLOAT_EQ(float(eval("return sprite.rect.width").asNumber()), 2);
}

}  // namespace
}  // namespace gfx_test
