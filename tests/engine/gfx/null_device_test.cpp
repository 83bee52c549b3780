// The null device keeps the bookkeeping of the GL one without a context.
#include <gtest/gtest.h>

#include "engine/gfx/null/null_device.h"

namespace {

TEST(NullDevice, KeepsSizesPoolsShadersAndCounts) {
    engine::NullDevice d(200, 100);
    EXPECT_EQ(&engine::device(), &d);
    auto tex = d.createTexture(engine::Image{3, 2, std::vector<std::uint8_t>(24, 9)});
    EXPECT_EQ(tex->width(), 3);
    EXPECT_THROW(tex->update(2, 0, engine::Image{2, 1, std::vector<std::uint8_t>(8)}),
                 std::out_of_range);
    auto s = d.findShader(engine::Device::kSpriteShader);
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->supported());
    d.capabilities().unsupportedShaders.insert(engine::Device::kSpriteShader);
    EXPECT_FALSE(s->supported());

    auto t = d.temporaries().get(50, 25);
    d.setTarget(t.get());
    d.clear(true, false, {1, 0, 0, 1});
    auto img = d.readPixels(t.get());
    EXPECT_EQ(img.width, 50);
    EXPECT_EQ(img.rgba[0], 255);
    EXPECT_EQ(img.rgba[1], 0);
    d.setTarget(nullptr);
    EXPECT_EQ(d.readPixels().width, 200);
    d.pass(*tex, t.get());
    EXPECT_EQ(d.stats().passes, 1);
    d.temporaries().release(t);
    EXPECT_EQ(d.temporaries().get(50, 25), t);
}

TEST(NullDevice, ServesAsTheFallbackWhereNoneIsInstalled) {
    ASSERT_EQ(engine::Device::current(), nullptr);
    auto& fallback = engine::device();
    EXPECT_EQ(fallback.backendName(), "null");
    EXPECT_EQ(engine::Device::current(), nullptr);
    // A real device can still be installed afterwards.
    engine::NullDevice d;
    EXPECT_EQ(&engine::device(), &d);
}

}  // namespace
