// The effects' pass chains as the device records them: target sizes and depths, where each
// target comes from and goes back to, sampling modes, discards before each draw, and every
// parameter value. On the null device, which keeps all of that without drawing.
#include <gmock/gmock.h>

#include <ostream>

#include "engine/gfx/null/null_device.h"
#include "src/fx/screen_shot.h"
#include "src/fx/screen_soft.h"
#include "tests/fx/fx_fixture.h"

namespace fx_test {
namespace {

using Game::Scene::ScreenSoft;
using ::testing::ElementsAreArray;

struct Size {
    int w, h;
};
// What ctest's list and a failure show of a case: its name, not its bytes.
void PrintTo(const Size& c, std::ostream* os) {
    *os << c.w << "x" << c.h;
}
std::string sizeName(const ::testing::TestParamInfo<Size>& p) {
    return std::to_string(p.param.w) + "x" + std::to_string(p.param.h);
}

// Runs the bloom on a camera of a null device whose screen has the size given as the parameter.
// The passes are checked through the device's log, turned into text by Transcript.
class BloomChain : public ::testing::TestWithParam<Size> {
  protected:
    BloomChain() : device(GetParam().w, GetParam().h) {
        device.loadShaderFolder(kShaderFolder);
        // The component sits on the camera's own object, and Init hands it the four shaders in the
        // order downsample, blur, bright, combine.
        soft = &world.camera().sceneObject().addComponent<ScreenSoft>();
        soft->Init(device.findShader(kDownsample), device.findShader(kBlur),
                   device.findShader(kBright), device.findShader(kCombine));
    }
    // The log is declared last and so destroyed first. Detaching it here keeps the device from
    // writing into it while the world is torn down.
    ~BloomChain() override { device.setLog(nullptr); }

    // One frame's hook, from the pool's first hand-out after the camera's image is drawn.
    std::vector<std::string> frame() {
        log.clear();
        // The log is attached for this one frame only, so setup and teardown leave no lines in it.
        device.setLog(&log);
        world.frame();
        device.setLog(nullptr);
        Transcript t;
        std::size_t from = 0;
        for (; from < log.size(); ++from)
            if (log[from].kind == engine::DeviceEvent::Kind::Clear) break;
        // The frame's first event hands out the camera's image. It gets its name by hand, so the
        // letters start with the effect's own targets. Lines are then taken from just after the
        // first clear, which belongs to the camera's drawing.
        t.name(log.at(0).target.id, "src");
        return t.lines(log, from + 1);
    }

    engine::NullDevice device;
    World world{device};
    ScreenSoft* soft = nullptr;
    engine::PassLog log;
};

// Sizes and steps: w = int(W / 4 + 0.5), B is w x w, the downsample step is one source texel,
// the blur steps are (-+ range / 7 * H / W, range / 7).
TEST_P(BloomChain, FivePassesOverQuarterSizeTemporaries) {
    ASSERT_TRUE(soft->enabled());
    const auto [W, H] = GetParam();
    struct Want {
        std::string a, b, offset, blur1, blur2;
    };
    // For 1280 x 720, 320.5 and 180.5 are cut to 320 and 180, and one texel is 1/1280 by 1/720.
    // For 1022 x 766, 255.5 + 0.5 gives 256 and 191.5 + 0.5 gives 192. The default range is 0.04:
    // 0.04 / 7 = 0.0057143, times 720 / 1280 = 0.0032143.
    const Want want = W == 1280
                          ? Want{"320x180", "320x320", "(0.00078125, 0.0013889, 0, 0)",
                                 "(-0.0032143, 0.0057143, 0, 0)", "(0.0032143, 0.0057143, 0, 0)"}
                          : Want{"256x192", "256x256", "(0.00097656, 0.0013021, 0, 0)",
                                 "(-0.0042829, 0.0057143, 0, 0)", "(0.0042829, 0.0057143, 0, 0)"};
    // A and B take turns as source and target, because a pass cannot read the target it draws to.
    // Each is discarded before it is drawn over, as its old content is no longer needed. The last
    // pass reads the untouched camera image and gets the blurred B as a second texture.
    const std::vector<std::string> expected = {
        "get A " + want.a + " depth 0",
        "get B " + want.b + " depth 0",
        "discard A",
        "pass A <- src bilinear Effects/BloomDownsample _Offset=" + want.offset,
        "discard B",
        "pass B <- A point Effects/BloomBright _Threshold=0.8 _Intensity=0.7",
        "discard A",
        "pass A <- B bilinear Effects/BloomBlur _Offset=" + want.blur1,
        "discard B",
        "pass B <- A bilinear Effects/BloomBlur _Offset=" + want.blur2,
        "pass screen <- src point Effects/BloomCombine _Bloom=B bilinear _Minus=0.03 "
        "_Center=(0.5, 0.65, 0, 0) _Smoothness=2 _Color=(0, 0, 0, 1) _Intensity=1",
        "release A",
        "release B",
        "release src",
    };
    EXPECT_THAT(frame(), ElementsAreArray(expected));
    // The next frame takes the same two back out of the pool.
    auto second = frame();
    ASSERT_GE(second.size(), 2u);
    EXPECT_EQ(second[0], "get A " + want.a + " depth 0 reused");
    EXPECT_EQ(second[1], "get B " + want.b + " depth 0 reused");
    EXPECT_EQ(device.temporaries().inUse(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Sizes, BloomChain, ::testing::Values(Size{1280, 720}, Size{1022, 766}),
                         sizeName);

// A suite of its own, so tests with numbers worked out for 1280 x 720 run at that size only.
class BloomChain1280 : public BloomChain {};
TEST_P(BloomChain1280, FieldsChangedBetweenFramesReachTheNextFrame) {
    // One frame runs first with the defaults, so the changed fields must be read anew each frame
    // and not just at Init.
    frame();
    soft->_Range = 0.07f;
    soft->_Center = {0.25f, 0.75f};
    soft->_Threshold = 0.5f;
    soft->_Color = {0.2f, 0.1f, 0, 0.5f};
    auto lines = frame();
    // Two gets, four pairs of discard and pass, the screen pass and three releases make 14. The
    // indices below count on this order.
    ASSERT_EQ(lines.size(), 14u);
    EXPECT_EQ(lines[5], "pass B <- A point Effects/BloomBright _Threshold=0.5 _Intensity=0.7");
    // 0.07 / 7 = 0.01 up, and 0.01 * 720 / 1280 = 0.005625 across.
    EXPECT_EQ(lines[7], "pass A <- B bilinear Effects/BloomBlur _Offset=(-0.005625, 0.01, 0, 0)");
    EXPECT_EQ(lines[9], "pass B <- A bilinear Effects/BloomBlur _Offset=(0.005625, 0.01, 0, 0)");
    EXPECT_THAT(lines[10], ::testing::HasSubstr("_Center=(0.25, 0.75, 0, 0)"));
    EXPECT_THAT(lines[10], ::testing::HasSubstr("_Color=(0.2, 0.1, 0, 0.5)"));
}
INSTANTIATE_TEST_SUITE_P(Sizes, BloomChain1280, ::testing::Values(Size{1280, 720}), sizeName);

// Takes blurred screenshots on a null device of the parameter's size and returns the passes as
// text. The shaders are handed over through a static setup call and not through a component.
class ShotChain : public ::testing::TestWithParam<Size> {
  protected:
    ShotChain() : device(GetParam().w, GetParam().h) {
        device.loadShaderFolder(kShaderFolder);
        ScreenShot::setup(device.findShader(kShotBlend), device.findShader(kShotBlur),
                          device.findShader(kShotEnlarge));
        camera = &world.camera();
    }
    ~ShotChain() override {
        device.setLog(nullptr);
        // The shaders given to setup belong to this fixture's device. Clearing them keeps them
        // from being carried over into the next test.
        ScreenShot::setup(nullptr, nullptr, nullptr);
    }
    std::vector<std::string> shot(float spread,
                                  std::shared_ptr<engine::RenderTarget>* out = nullptr) {
        log.clear();
        device.setLog(&log);
        auto e =
            ScreenShot::GenerateBlurBlendColorScreenShot(camera, {0.1f, 0.2f, 0.3f, 0.4f}, spread);
        // The log is detached while e still holds the result, so letting go of the result later
        // adds no line.
        device.setLog(nullptr);
        if (out) *out = e;
        return Transcript().lines(log);
    }

    engine::NullDevice device;
    World world{device};
    engine::Camera* camera = nullptr;
    engine::PassLog log;
};

// A and B at PW/4 x PH/4 (A with depth), C, D and the result at PW/2 x PH/2; the steps are
// s / 500 up at quarter size and s / 1000 at half size, across scaled by height over width.
TEST_P(ShotChain, OneCameraRenderAndFivePasses) {
    const auto [W, H] = GetParam();
    struct Want {
        std::string quarter, half, q1, q2, h1, h2;
    };
    // Sizes are cut and not rounded: 1023 / 4 = 255.75 gives 255, and 1023 / 2 gives 511. The
    // across step uses the cut size of its own level, not the screen's: 3 / 500 = 0.006, times 191
    // / 255 = 0.0044941, and 3 / 1000 = 0.003, times 383 / 511 = 0.0022485.
    const Want want = W == 1280 ? Want{"320x180",
                                       "640x360",
                                       "(0.003375, 0.006, 0, 0)",
                                       "(-0.003375, 0.006, 0, 0)",
                                       "(0.0016875, 0.003, 0, 0)",
                                       "(-0.0016875, 0.003, 0, 0)"}
                                : Want{"255x191",
                                       "511x383",
                                       "(0.0044941, 0.006, 0, 0)",
                                       "(-0.0044941, 0.006, 0, 0)",
                                       "(0.0022485, 0.003, 0, 0)",
                                       "(-0.0022485, 0.003, 0, 0)"};
    // The camera starts with a target of its own, so a null target afterwards shows that the shot
    // cleared it and did not put the old one back. It is created before the log is attached and so
    // does not appear in the lines.
    auto old = device.createRenderTarget({W, H, 24});
    camera->targetTexture = old;
    std::shared_ptr<engine::RenderTarget> result;
    auto lines = shot(3.0f, &result);
    // Only A has depth, because the camera draws the scene into it. A and B go back as soon as C
    // holds the enlarged image. E is created and not taken from the pool, since the caller keeps
    // it after the shot.
    const std::vector<std::string> expected = {
        "get A " + want.quarter + " depth 8",
        "get B " + want.quarter + " depth 0",
        "discard A",
        "clear A",
        "discard B",
        "pass B <- A bilinear Effects/ShotBlur _Offset=" + want.q1,
        "discard A",
        "pass A <- B bilinear Effects/ShotBlur _Offset=" + want.q2,
        "discard B",
        "pass B <- A bilinear Effects/ShotBlend _Color=(0.1, 0.2, 0.3, 0.4) _NewAlpha=1",
        "get C " + want.half + " depth 0",
        "get D " + want.half + " depth 0",
        "discard C",
        "pass C <- B bilinear Effects/ShotEnlarge",
        "release A",
        "release B",
        "discard D",
        "pass D <- C bilinear Effects/ShotBlur _Offset=" + want.h1,
        "create E " + want.half + " depth 0",
        "discard E",
        "pass E <- D bilinear Effects/ShotBlur _Offset=" + want.h2,
        "release C",
        "release D",
    };
    EXPECT_THAT(lines, ElementsAreArray(expected));
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->temporary());
    EXPECT_EQ(result->filter(), engine::TextureFilter::Bilinear);
    EXPECT_EQ(result->wrap(), engine::TextureWrap::Clamp);
    EXPECT_EQ(camera->targetTexture, nullptr) << "the camera draws to the screen again";
    EXPECT_EQ(device.temporaries().inUse(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ShotChain, ::testing::Values(Size{1280, 720}, Size{1023, 767}),
                         sizeName);

class ShotChain1280 : public ShotChain {};
// The blur passes still run with a spread of 0. Half of their across steps are negated, and a -0
// is printed as 0, so one ending fits all four.
TEST_P(ShotChain1280, ASpreadOfZeroStepsNowhere) {
    int offsets = 0;
    for (auto& l : shot(0.0f))
        if (l.find("ShotBlur") != std::string::npos) {
            EXPECT_THAT(l, ::testing::EndsWith("_Offset=(0, 0, 0, 0)"));
            ++offsets;
        }
    // Two blurs at quarter size and two at half size. Without this count the test would also pass
    // if no line matched.
    EXPECT_EQ(offsets, 4);
}
INSTANTIATE_TEST_SUITE_P(Sizes, ShotChain1280, ::testing::Values(Size{1280, 720}), sizeName);

}  // namespace
}  // namespace fx_test
