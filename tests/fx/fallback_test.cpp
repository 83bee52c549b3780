// The roads the effects take on a weaker device: no image effects, an unsupported shader, no
// render targets, a component switched on without its materials.
#include <gmock/gmock.h>

#include "engine/gfx/null/null_device.h"
#include "src/fx/screen_shot.h"
#include "src/fx/screen_soft.h"
#include "tests/fx/fx_fixture.h"

namespace fx_test {
namespace {

using Game::Scene::ScreenSoft;

// Fixture for a device whose capabilities each test lowers before the effect is set up or used.
// The screen is fixed at 1280 x 720.
class Fallback : public ::testing::Test {
  protected:
    Fallback() { device.loadShaderFolder(kShaderFolder); }
    ~Fallback() override {
        device.setLog(nullptr);
        // ScreenShot keeps its shaders in static state, so they are cleared before this device
        // goes.
        ScreenShot::setup(nullptr, nullptr, nullptr);
    }
    std::shared_ptr<engine::Shader> shader(const char* name) { return device.findShader(name); }
    void initBloom(ScreenSoft& s) {
        s.Init(shader(kDownsample), shader(kBlur), shader(kBright), shader(kCombine));
    }
    std::vector<std::string> frameLines() {
        log.clear();
        device.setLog(&log);
        world.frame();
        device.setLog(nullptr);
        // Nothing is cut off or named beforehand here, so the camera's own clear is in the lines
        // and its image takes the letter A.
        return Transcript().lines(log);
    }

    engine::NullDevice device{1280, 720};
    World world{device};
    engine::PassLog log;
};

TEST_F(Fallback, BloomIsSwitchedOffWithoutImageEffectsOrWithAnyShaderMissing) {
    struct Case {
        const char* what;
        bool imageEffects;
        const char* unsupported;  // a shader the device reports unsupported
        bool dropBlur;            // Init without the blur shader
    };
    const Case cases[] = {
        {"no image effects, all four shaders fine", false, nullptr, false},
        {"one of four unsupported", true, kBright, false},
        {"the combine shader unsupported", true, kCombine, false},
        {"one shader absent", true, nullptr, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Back to full capabilities first, or the limits of one case would add up with those of
        // the next.
        device.capabilities() = {};
        device.capabilities().imageEffects = c.imageEffects;
        if (c.unsupported) device.capabilities().unsupportedShaders.insert(c.unsupported);
        auto& s = world.camera().sceneObject().addComponent<ScreenSoft>();
        // The capabilities must be set before this call. The result is checked right after it,
        // with no frame in between, so the decision falls inside Init.
        s.Init(shader(kDownsample), c.dropBlur ? nullptr : shader(kBlur), shader(kBright),
               shader(kCombine));
        EXPECT_FALSE(s.enabled());
        // world.camera() makes a new camera on each call, so the case's object is removed before
        // the next one adds another.
        s.sceneObject().destroy();
        world.frame();
    }
    // With everything in place again, a second Init switches it back on.
    device.capabilities() = {};
    auto& s = world.camera().sceneObject().addComponent<ScreenSoft>();
    // Switched off by hand, so that only Init can be what enables it again.
    s.setEnabled(false);
    initBloom(s);
    EXPECT_TRUE(s.enabled());
}

TEST_F(Fallback, ADisabledBloomLeavesTheCameraImageAlone) {
    device.capabilities().imageEffects = false;
    auto& s = world.camera().sceneObject().addComponent<ScreenSoft>();
    initBloom(s);
    auto lines = frameLines();
    // With the effect off, the camera needs no image in between: no target is taken and no copy
    // pass is drawn.
    EXPECT_THAT(lines, ::testing::ElementsAre("clear screen")) << "drawn straight to the screen";
}

TEST_F(Fallback, BloomEnabledWithoutMaterialsPassesTheImageThrough) {
    world.camera().sceneObject().addComponent<ScreenSoft>();  // enabled, never given shaders
    // The enabled component still makes the camera draw into an image of screen size with depth.
    // Having no materials, it can only copy that image to the screen, which costs one target and
    // one pass.
    auto lines = frameLines();
    EXPECT_THAT(lines,
                ::testing::ElementsAre("get A 1280x720 depth 24", "clear A",
                                       "pass screen <- A bilinear Engine/Copy", "release A"));
}

TEST_F(Fallback, TheScreenshotNeedsRenderTargetsAndThreeSupportedShaders) {
    auto& cam = world.camera();
    // A target other than null, so the check below notices if a refused shot clears it.
    auto before = device.createRenderTarget({64, 64, 24});
    struct Case {
        const char* what;
        bool renderTargets;
        const char* unsupported;
        bool dropBlend;
    };
    const Case cases[] = {
        {"no render targets", false, nullptr, false},
        {"gb unsupported", true, kShotBlur, false},
        {"sp unsupported", true, kShotEnlarge, false},
        {"bc absent", true, nullptr, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        device.capabilities() = {};
        device.capabilities().renderTargets = c.renderTargets;
        if (c.unsupported) device.capabilities().unsupportedShaders.insert(c.unsupported);
        // Setup runs anew in each case, so a blend shader left out in one case cannot be filled in
        // by an earlier one.
        ScreenShot::setup(c.dropBlend ? nullptr : shader(kShotBlend), shader(kShotBlur),
                          shader(kShotEnlarge));
        cam.targetTexture = before;
        log.clear();
        device.setLog(&log);
        // The result is null, not an exception: a weak device is an expected state the caller has
        // to handle.
        EXPECT_EQ(ScreenShot::GenerateBlurBlendColorScreenShot(&cam, {0, 0, 0, 0.5f}), nullptr);
        device.setLog(nullptr);
        EXPECT_TRUE(log.empty()) << "nothing made, nothing drawn";
        EXPECT_EQ(cam.targetTexture, before) << "the camera is not touched";
    }
    // The last case still leaves the blend shader absent, which alone would give null. The
    // exception therefore shows that the camera argument is checked first.
    EXPECT_THROW(ScreenShot::GenerateBlurBlendColorScreenShot(nullptr, {}), std::invalid_argument);
}

}  // namespace
}  // namespace fx_test
