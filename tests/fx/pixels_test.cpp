// The effects' pictures on the offscreen GL device at 64x64, with the game's own shaders. Each
// test saves what it drew (see gfx_test::pictureDir) for a person to look at.
#include <gmock/gmock.h>

#include <limits>

#include "engine/gfx/renderer.h"
#include "src/fx/scene_light_mgr.h"
#include "src/fx/screen_shot.h"
#include "src/fx/screen_soft.h"
#include "tests/engine/gfx/gl_fixture.h"
#include "tests/fx/fx_fixture.h"

namespace fx_test {
namespace {

using gfx_test::near;
using gfx_test::pixel;
using gfx_test::Rgba;

int brightness(Rgba p) {
    return p.r + p.g + p.b;
}

class Pixels : public gfx_test::GlTest {
  protected:
    void SetUp() override {
        GlTest::SetUp();
        ASSERT_GE(device->loadShaderFolder(kShaderFolder), 8);
        for (auto* n : {kDownsample, kBlur, kBright, kCombine, kShotBlend, kShotBlur, kShotEnlarge,
                        kSceneLit})
            ASSERT_TRUE(device->findShader(n)->supported())
                << n << device->findShader(n)->infoLog();
        world = std::make_unique<World>(*device);
        white = device->createTexture(gfx_test::solid(4, 4, {255, 255, 255, 255}));
        cam = &world->camera();
    }
    void TearDown() override {
        ScreenShot::setup(nullptr, nullptr, nullptr);
        world.reset();
        white.reset();
        GlTest::TearDown();
    }
    // A white sprite of w x h units at (x, y).
    engine::SpriteRenderer& quad(float x, float y, float w, float h) {
        auto& o = world->engine->createObject("quad");
        auto& t = engine::Transform::of(o);
        t.localPosition = {x, y, 0};
        t.localScale = {w, h, 1};
        auto& r = o.addComponent<engine::SpriteRenderer>();
        r.sprite = std::make_shared<engine::Sprite>(white, engine::Rect{0, 0, 4, 4},
                                                    engine::Vector2{0.5f, 0.5f}, 4.0f);
        return r;
    }
    Game::Scene::ScreenSoft& bloom() {
        auto& s = cam->sceneObject().addComponent<Game::Scene::ScreenSoft>();
        auto f = [&](const char* n) { return device->findShader(n); };
        s.Init(f(kDownsample), f(kBlur), f(kBright), f(kCombine));
        EXPECT_TRUE(s.enabled());
        return s;
    }
    engine::Image frame(const std::string& picture) {
        world->frame();
        save(picture);
        return device->readPixels();
    }

    std::unique_ptr<World> world;
    std::shared_ptr<engine::Texture> white;
    engine::Camera* cam = nullptr;
};

TEST_F(Pixels, BloomBrightensAroundABrightSpotAndLeavesADarkFrameDark) {
    // 8 pixels square in the middle: 2 of the quarter-size buffer, so that the downsample
    // keeps it above the bright threshold.
    auto& spot = quad(0, 0, 0.5f, 0.5f);
    auto& soft = bloom();
    soft._VignetteIntensity = 0;
    // The blur steps are fractions of the picture: at 64 pixels the default range reaches about
    // one pixel, so a wider one shows the spreading here.
    soft._Range = 0.35f;
    soft.setEnabled(false);
    auto plain = frame("fx-bloom-off");
    soft.setEnabled(true);
    auto glow = frame("fx-bloom-on");

    EXPECT_TRUE(near(pixel(glow, 32, 32), {255, 255, 255, 255}));
    for (auto [x, y] : {std::pair{39, 32}, {24, 32}, {32, 39}, {32, 24}}) {
        SCOPED_TRACE(testing::Message() << x << ", " << y);
        EXPECT_TRUE(near(pixel(plain, x, y), {0, 0, 0, 255}));
        EXPECT_GT(brightness(pixel(glow, x, y)), 30) << "the glow reaches past the spot";
        EXPECT_LT(brightness(pixel(glow, x, y)), brightness(pixel(glow, 32, 32)));
    }
    EXPECT_TRUE(near(pixel(glow, 3, 3), {0, 0, 0, 255})) << "far from the spot nothing glows";

    spot.sceneObject().setActive(false);
    auto dark = frame("fx-bloom-dark");
    for (int y = 0; y < dark.height; y += 3)
        for (int x = 0; x < dark.width; x += 3)
            ASSERT_TRUE(near(pixel(dark, x, y), {0, 0, 0, 255})) << x << ", " << y;
}

TEST_F(Pixels, TheVignetteDarkensTheCornersMoreThanTheCentre) {
    cam->backgroundColor = {0.6f, 0.6f, 0.6f, 1};
    auto& soft = bloom();
    auto img = frame("fx-vignette");
    // The centre (0.5, 0.65) from the bottom is row 64 * 0.35 from the top.
    const auto centre = pixel(img, 32, 22);
    EXPECT_TRUE(near(centre, {153, 153, 153, 255}, 4));
    const Rgba corners[] = {pixel(img, 0, 0), pixel(img, 63, 0), pixel(img, 0, 63),
                            pixel(img, 63, 63)};
    for (auto c : corners) EXPECT_LT(brightness(c), brightness(centre) * 3 / 4);
    // Farther from the centre is darker: the bottom corners more than the top ones.
    EXPECT_LT(brightness(corners[2]), brightness(corners[0]));

    // Toward another colour, and less with a lower intensity.
    soft._Color = {1, 0, 0, 1};
    soft._VignetteIntensity = 0.5f;
    auto red = frame("fx-vignette-red");
    auto c = pixel(red, 0, 63);
    EXPECT_GT(c.r, c.g + 40);
    EXPECT_GT(brightness(pixel(red, 0, 0)), brightness(corners[0]));
}

TEST_F(Pixels, TheScreenshotIsABlurredTintedCopy) {
    quad(-1, 0, 2, 4);  // the left half white, a sharp edge down the middle
    auto f = [&](const char* n) { return device->findShader(n); };
    ScreenShot::setup(f(kShotBlend), f(kShotBlur), f(kShotEnlarge));
    auto shot = ScreenShot::GenerateBlurBlendColorScreenShot(cam, {1, 0, 0, 0.5f});
    ASSERT_TRUE(shot);
    ASSERT_EQ(shot->width(), 32);
    save("fx-screenshot", shot.get());
    auto img = device->readPixels(shot.get());

    // Tinted half-way toward red on both sides, opaque.
    EXPECT_TRUE(near(pixel(img, 1, 16), {255, 128, 128, 255}, 3));
    EXPECT_TRUE(near(pixel(img, 30, 16), {128, 0, 0, 255}, 3));
    // The edge is a ramp: falling steadily, with several steps between the two sides.
    int between = 0;
    for (int x = 1; x < 32; ++x) {
        auto p = pixel(img, x, 16), q = pixel(img, x - 1, 16);
        EXPECT_LE(p.g, q.g + 1) << x;
        if (p.g > 5 && p.g < 123) ++between;
    }
    EXPECT_GE(between, 3);
    EXPECT_EQ(cam->targetTexture, nullptr);
}

class Lit : public Pixels {
  protected:
    void SetUp() override {
        Pixels::SetUp();
        material = std::make_shared<engine::Material>(device->findShader(kSceneLit));
        quad(0, 0, 2, 2).material = material;
        light = &world->engine->createObject("light").addComponent<SceneLightMgr>();
    }
    std::shared_ptr<engine::Material> material;
    SceneLightMgr* light = nullptr;
};

TEST_F(Lit, TheLightingValuesChangeWhatTheGameShaderDraws) {
    auto base = pixel(frame("fx-lit-default"), 32, 32);
    light->_ObjDiffuseIntensity = 0.2f;
    auto dim = pixel(frame("fx-lit-dim"), 32, 32);
    EXPECT_LT(brightness(dim), brightness(base) - 40);
    light->_HarmoneyColor = {1, 0.2f, 0.2f, 1};
    auto warm = pixel(frame("fx-lit-warm"), 32, 32);
    EXPECT_GT(warm.r, warm.g + 20) << "the tint moves the hue";

    // Seen through thick fog from ten units away: the fog's colour at its height, which is the
    // second colour far below the first one's height.
    cam->orthographic = false;
    light->_FogStart = 0;
    light->_FogEnd = 5;
    auto fog = pixel(frame("fx-lit-fog"), 32, 32);
    EXPECT_TRUE(near(fog, {153, 204, 179, 255}, 3));
}

TEST_F(Lit, InfiniteAndNotANumberValuesDrawWithoutACrash) {
    const float inf = std::numeric_limits<float>::infinity();
    light->_FogEnd = light->_FogStart;     // an infinite fog increase
    light->_FogVaryRange = 0;              // an infinite height step
    light->_HarmoneyColor = {0, 0, 0, 1};  // a tint of not-a-numbers
    light->_AmbientIntensity = inf;
    auto img = frame("fx-lit-nan");
    EXPECT_EQ(img.width, 64);
    EXPECT_TRUE(near(pixel(img, 2, 2), {0, 0, 0, 255})) << "the rest of the frame as usual";
    auto& soft = bloom();
    soft._Threshold = std::numeric_limits<float>::quiet_NaN();
    soft._Range = inf;
    auto chain = frame("fx-bloom-nan");
    EXPECT_EQ(chain.width, 64);
}

}  // namespace
}  // namespace fx_test
