// Render targets and the temporary pool: sizes, depth, reuse, freeing, discards.
#include "engine/gfx/null/null_device.h"
#include "tests/engine/gfx/gl_fixture.h"

namespace gfx_test {
namespace {

using Kind = engine::DeviceEvent::Kind;

TEST_F(GlTest, RenderTargetsHaveTheirSizesDepthAndSampling) {
    struct Case {
        engine::RenderTargetDesc desc;
    };
    const Case cases[] = {
        {{1, 1, 0, engine::TextureFilter::Point, engine::TextureWrap::Clamp}},
        {{320, 180, 0}},
        {{17, 33, 8, engine::TextureFilter::Bilinear, engine::TextureWrap::Repeat}},
        {{64, 64, 24}},
    };
    for (const auto& c : cases) {
        auto t = device->createRenderTarget(c.desc);
        ASSERT_TRUE(t);
        EXPECT_EQ(t->width(), c.desc.width);
        EXPECT_EQ(t->height(), c.desc.height);
        EXPECT_EQ(t->depthBits(), c.desc.depthBits);
        EXPECT_EQ(t->filter(), c.desc.filter);
        EXPECT_EQ(t->wrap(), c.desc.wrap);
        EXPECT_FALSE(t->temporary());
        device->setTarget(t.get());
        device->clear(true, true, {0, 1, 0, 1});
        EXPECT_TRUE(
            near(pixel(device->readPixels(t.get()), c.desc.width - 1, 0), {0, 255, 0, 255}));
    }
    device->setTarget(nullptr);
    for (auto bad : {engine::RenderTargetDesc{0, 4}, engine::RenderTargetDesc{4, -1},
                     engine::RenderTargetDesc{1 << 20, 4}, engine::RenderTargetDesc{4, 4, 40}})
        EXPECT_THROW(device->createRenderTarget(bad), std::invalid_argument);
    auto t = device->createRenderTarget({4, 4});
    t->release();
    EXPECT_THROW(device->setTarget(t.get()), std::logic_error);
    // One made by another device (the fallback of a process, say) is no target of this one.
    engine::NullDevice other(64, 64, false);
    auto foreign = other.createRenderTarget({4, 4});
    EXPECT_THROW(device->setTarget(foreign.get()), std::logic_error);
    EXPECT_THROW(device->readPixels(foreign.get()), std::logic_error);
}

TEST_F(GlTest, PoolReusesAReleasedTargetOfTheSameDescriptionAndFreesUnusedOnes) {
    auto& pool = device->temporaries();
    auto a = pool.get(32, 16, 0);
    auto b = pool.get(32, 16, 0);
    EXPECT_NE(a, b);  // both in use
    EXPECT_TRUE(a->temporary());
    pool.release(a);
    EXPECT_EQ(pool.get(32, 16, 0), a);
    pool.release(a);
    // Another depth or size is another description.
    auto c = pool.get(32, 16, 8);
    EXPECT_NE(c, a);
    auto d = pool.get(16, 32, 0);
    EXPECT_NE(d, a);
    pool.release(a);
    pool.release(a);  // twice is harmless
    pool.release(nullptr);
    pool.release(device->createRenderTarget({32, 16}));  // not a temporary: ignored
    EXPECT_EQ(pool.size(), 4u);

    // Handed out again with the sampling asked for, whatever the last user set.
    a->setFilter(engine::TextureFilter::Point);
    auto again = pool.get(32, 16, 0, engine::TextureFilter::Bilinear);
    EXPECT_EQ(again, a);
    EXPECT_EQ(again->filter(), engine::TextureFilter::Bilinear);
    pool.release(again);

    // Released targets go after a few unused frames; ones in use stay.
    for (std::uint64_t i = 0; i < engine::TargetPool::kKeepFrames; ++i) device->endFrame();
    EXPECT_EQ(pool.size(), 4u);
    device->endFrame();
    EXPECT_TRUE(a->released());
    EXPECT_FALSE(b->released());
    EXPECT_EQ(pool.inUse(), 3u);
    // A temporary that everyone else let go of counts as released.
    c.reset();
    for (std::uint64_t i = 0; i <= engine::TargetPool::kKeepFrames + 1; ++i) device->endFrame();
    EXPECT_EQ(pool.inUse(), 2u);
    EXPECT_THROW(pool.get(0, 4), std::invalid_argument);
}

TEST_F(GlTest, DiscardHappensBeforeTheNextDrawIntoTheTarget) {
    engine::PassLog log;
    device->setLog(&log);
    auto src = device->createTexture(solid(4, 4, {255, 0, 0, 255}));
    auto t = device->temporaries().get(8, 8);
    t->discardContents();
    EXPECT_TRUE(t->discardPending());
    device->pass(*src, t.get());
    EXPECT_FALSE(t->discardPending());
    device->pass(*src, t.get());  // nothing pending: no second discard
    device->temporaries().release(t);
    device->setLog(nullptr);

    std::vector<Kind> kinds;
    for (auto& e : log) kinds.push_back(e.kind);
    EXPECT_EQ(kinds, (std::vector<Kind>{Kind::TemporaryGet, Kind::Discard, Kind::Pass, Kind::Pass,
                                        Kind::TemporaryRelease}));
    EXPECT_EQ(log[1].target.id, t->id());
    EXPECT_EQ(log[2].target.width, 8);
    EXPECT_EQ(log[2].source.id, src->id());
    // The discarded target still draws correctly.
    EXPECT_TRUE(near(pixel(device->readPixels(t.get()), 3, 3), {255, 0, 0, 255}));
}

TEST_F(GlTest, ATargetThatGoesWhileCurrentLeavesTheScreenCurrent) {
    for (bool destroy : {false, true}) {
        auto t = device->createRenderTarget({8, 8});
        device->setTarget(t.get());
        if (destroy)
            t.reset();
        else
            t->release();
        EXPECT_EQ(device->target(), nullptr);
        device->setTarget(nullptr);
        device->clear(true, false, {1, 0, 1, 1});
        EXPECT_TRUE(near(pixel(device->readPixels(), 40, 40), {255, 0, 255, 255}));
        // Making another target does not bring the old one back.
        auto other = device->createRenderTarget({4, 4});
        EXPECT_EQ(device->target(), nullptr);
    }
}

TEST_F(GlTest, WithoutRenderTargetSupportNoneAreMade) {
    device->capabilities().renderTargets = false;
    EXPECT_FALSE(device->supportsRenderTargets());
    EXPECT_EQ(device->createRenderTarget({8, 8}), nullptr);
    EXPECT_EQ(device->temporaries().get(8, 8), nullptr);
    device->capabilities().imageEffects = false;
    EXPECT_FALSE(device->supportsImageEffects());
}

}  // namespace
}  // namespace gfx_test
