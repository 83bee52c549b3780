// The null device keeps the bookkeeping of the GL one without a context.
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/transform.h"
#include "engine/gfx/camera.h"
#include "engine/gfx/null/null_device.h"
#include "engine/gfx/post_process.h"
#include "engine/gfx/render_loop.h"
#include "engine/gfx/renderer.h"

namespace {

TEST(NullDevice, KeepsSizesPoolsShadersAndCounts) {
    engine::NullDevice d(200, 100);
    EXPECT_EQ(&engine::device(), &d);
    // Four bytes a pixel: 3 x 2 x 4 = 24.
    auto tex = d.createTexture(engine::Image{3, 2, std::vector<std::uint8_t>(24, 9)});
    EXPECT_EQ(tex->width(), 3);
    // The 2x1 image is well formed, but columns 2 and 3 would be written and the texture ends at
    // column 2.
    EXPECT_THROW(tex->update(2, 0, engine::Image{2, 1, std::vector<std::uint8_t>(8)}),
                 std::out_of_range);
    auto s = d.findShader(engine::Device::kSpriteShader);
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->supported());
    // The shader was fetched before this change, so supported() has to consult the capabilities at
    // the time of the call.
    d.capabilities().unsupportedShaders.insert(engine::Device::kSpriteShader);
    EXPECT_FALSE(s->supported());

    auto t = d.temporaries().get(50, 25);
    d.setTarget(t.get());
    d.clear(true, false, {1, 0, 0, 1});
    // Nothing is rasterised; the picture read back has the target's size and its last clear
    // colour.
    auto img = d.readPixels(t.get());
    EXPECT_EQ(img.width, 50);
    EXPECT_EQ(img.rgba[0], 255);
    EXPECT_EQ(img.rgba[1], 0);
    d.setTarget(nullptr);
    EXPECT_EQ(d.readPixels().width, 200);
    d.pass(*tex, t.get());
    EXPECT_EQ(d.stats().passes, 1);
    d.temporaries().release(t);
    // Asking for the same size again returns the very object just released, not a new one.
    EXPECT_EQ(d.temporaries().get(50, 25), t);
}

TEST(NullDevice, ServesAsTheFallbackWhereNoneIsInstalled) {
    // Holds only if devices made by earlier tests uninstalled themselves when destroyed.
    ASSERT_EQ(engine::Device::current(), nullptr);
    auto& fallback = engine::device();
    EXPECT_EQ(fallback.backendName(), "null");
    EXPECT_EQ(engine::Device::current(), nullptr);
    // A real device can still be installed afterwards.
    engine::NullDevice d;
    EXPECT_EQ(&engine::device(), &d);
}

// Counts its calls and copies the image on.
class Copy : public engine::Component, public engine::PostProcess {
  public:
    int calls = 0;
    void onRenderImage(engine::RenderTarget& src, engine::RenderTarget* dest) override {
        ++calls;
        // current() is null while only the fallback serves, so this hook needs an installed
        // device.
        engine::Device::current()->pass(src, dest);
    }
};

TEST(NullDevice, RunsTheSameFrameLoop) {
    // Locals are destroyed in reverse, so the loop goes before the world and the device it was
    // given.
    engine::NullDevice d(320, 180);
    engine::ManualClock clock;
    engine::Engine world(&clock);
    engine::RenderLoop loop(world, d);
    auto& camObj = world.createObject("cam");
    engine::Transform::of(camObj).localPosition = {0, 0, 10};
    camObj.addComponent<engine::Camera>();
    auto& hook = camObj.addComponent<Copy>();
    auto tex = d.createTexture(8, 8);
    for (int i = 0; i < 3; ++i) {
        auto& o = world.createObject("s" + std::to_string(i));
        o.addComponent<engine::SpriteRenderer>().sprite = std::make_shared<engine::Sprite>(tex);
    }
    auto& far = world.createObject("far");
    // Far outside the camera's view, so this sprite is neither drawn nor marked visible.
    engine::Transform::of(far).localPosition = {100, 0, 0};
    far.addComponent<engine::SpriteRenderer>().sprite = std::make_shared<engine::Sprite>(tex);
    for (int f = 0; f < 3; ++f) world.step(0.1);
    // These counts cover the last frame alone, whereas hook.calls and frame() add up over all
    // three.
    EXPECT_EQ(d.stats().drawCalls, 2);  // the three sprites in one, the hook's pass
    EXPECT_EQ(d.stats().passes, 1);
    EXPECT_EQ(hook.calls, 3);
    EXPECT_EQ(d.frame(), 3u);
    EXPECT_EQ(d.temporaries().inUse(), 0u);
    EXPECT_TRUE(world.find("s0")->visible());
    EXPECT_FALSE(far.visible());
}

}  // namespace
