// UIImage's grey mode (materials, shaders by name, pixels) and UIProgressBar's values, motions
// and sizes on the stepped clock.
#include <cmath>

#include "engine/gfx/device.h"
#include "src/ui/grey_shaders.h"
#include "src/ui/ui_progress_bar.h"
#include "tests/support/log_capture.h"
#include "tests/ui/ui_fixture.h"

namespace ui_test {
namespace {

using Korvane::ui::UIImage;
using Korvane::ui::UIProgressBar;

class GreyTest : public UiTest {
  protected:
    // Grey mode finds its shaders by name on the device, so they are registered before a test
    // makes its first image.
    void SetUp() override {
        UiTest::SetUp();
        registerUIShaders(*device);
    }
};

TEST_F(GreyTest, OneCopyPerSwitchAndTheOldMaterialBack) {
    auto& img = widget<UIImage>("img", {0, 0, 10, 10});
    const auto original = img.material();
    img.SetGrey(false);  // not grey: nothing changes
    EXPECT_FALSE(img.hasOwnMaterial());
    img.SetGrey(true);
    const auto grey = img.material();
    // Materials are compared by pointer, so these checks tell a copy from the original even where
    // their values are equal.
    EXPECT_NE(grey, original);
    EXPECT_EQ(grey->shader()->name(), Korvane::ui::kGreyShader);
    img.SetGrey(true);
    // Asking for grey twice is not a second switch: the existing copy stays in use.
    EXPECT_EQ(img.material(), grey);
    img.SetGrey(false);
    EXPECT_EQ(img.material(), original);
    EXPECT_FALSE(img.hasOwnMaterial());
    img.SetGrey(true);
    // `grey` still holds the first copy, so its address cannot be reused and a different pointer
    // proves that there is a new material.
    EXPECT_NE(img.material(), grey) << "each switch to grey makes a new copy";
}

TEST_F(GreyTest, OtherShadersGetTheSplitAlphaGreyAndTheCopyKeepsValues) {
    auto& img = widget<UIImage>("img", {0, 0, 10, 10});
    auto own = std::make_shared<engine::Material>(device->findShader("UI/DefaultETC1"));
    own->setFloat("_Weight", 0.25f);
    img.setMaterial(own);
    img.SetGrey(true);
    // The shader of the material in use when grey is switched on decides which grey shader the
    // copy gets; this one leads to the split-alpha version.
    EXPECT_EQ(img.material()->shader()->name(), Korvane::ui::kGreyETCShader);
    EXPECT_EQ(img.material()->getFloat("_Weight"), 0.25f);
    img.SetGrey(false);
    // The image goes back to the material it was given, not to the default one.
    EXPECT_EQ(img.material(), own);
}

TEST_F(GreyTest, ShaderSetByAScriptIsUsedAndLookupsHappenOnce) {
    auto mine = device->findShader(engine::Device::kColorShader);
    // GreyShader is static and so shared by all images. A value set before the first switch is
    // taken as it is, with no lookup by name.
    UIImage::GreyShader = mine;
    auto& img = widget<UIImage>("img", {0, 0, 10, 10});
    img.SetGrey(true);
    EXPECT_EQ(img.material()->shader(), mine);
    // The split-alpha one is looked up on its first need and kept.
    EXPECT_EQ(UIImage::GreyETCShader, nullptr);
    // The image leaves grey before its material is replaced, so the next SetGrey(true) is a real
    // switch and chooses by the new material's shader.
    img.SetGrey(false);
    img.setMaterial(std::make_shared<engine::Material>(device->findShader("UI/DefaultETC1")));
    img.SetGrey(true);
    EXPECT_EQ(UIImage::GreyETCShader, device->findShader(Korvane::ui::kGreyETCShader));
}

TEST_F(GreyTest, WithoutAUsableShaderTheImageStaysInColourWithOneWarning) {
    testing_support::LogCapture log;
    // The shader is still registered, but the device reports it as unsupported, and that alone
    // must keep the image in colour.
    device->capabilities().unsupportedShaders.insert(Korvane::ui::kGreyShader);
    auto& a = widget<UIImage>("a", {0, 0, 10, 10});
    auto& b = widget<UIImage>("b", {10, 0, 10, 10});
    a.SetGrey(true);
    b.SetGrey(true);
    EXPECT_FALSE(a.hasOwnMaterial());
    EXPECT_FALSE(b.hasOwnMaterial());
    // Two images fail to turn grey, yet there is one warning: the outcome is remembered across
    // images, not per image.
    EXPECT_EQ(log.count(engine::LogKind::Warning), 1u);
    // No copy was made, so switching back has nothing to restore and must leave the image as it
    // is.
    a.SetGrey(false);
    EXPECT_FALSE(a.hasOwnMaterial());
}

TEST_F(GreyTest, GreyPixelsAreTheLumaWithTheAlphaKept) {
    background = {0, 0, 0, 1};
    // Stretched to 64 units, each of the two pixels covers 32 columns: x = 10 samples the red one
    // and x = 50 the half-transparent green one.
    engine::Image px = solid(2, 1, {255, 0, 0, 255});
    setPixel(px, 1, 0, {0, 255, 0, 128});
    auto& colour = widget<UIImage>("colour", {0, 32, 64, 32});
    colour.setSprite(sprite(px));
    // This image fills rows 0 to 31 and the coloured one rows 32 to 63, so the checks at y = 16
    // read grey and those at y = 48 read colour.
    auto& grey = widget<UIImage>("grey", {0, 0, 64, 32});
    grey.setSprite(sprite(px));
    grey.SetGrey(true);
    frame();
    save("ui-grey-image");
    EXPECT_TRUE(near(at(10, 48), {255, 0, 0, 255}));
    // 0.299 of red, opaque; 0.587 of green at half alpha over black.
    EXPECT_TRUE(near(at(10, 16), {76, 76, 76, 255}));
    // 0.587 x 255 is about 150, and alpha 128 over black halves it to 75. Grey applied after the
    // blend, or a lost alpha, would miss this value.
    EXPECT_TRUE(near(at(50, 16), {75, 75, 75, 255}, 4));
}

class BarTest : public UiTest {
  protected:
    UIProgressBar& bar(float width = 200, float height = 10) {
        auto& b = widget<UIProgressBar>("bar", {0, 0, width, height});
        return b;
    }
    float width(UIProgressBar& b) { return b.rectTransform().sizeDelta().x; }
    // Frames until the motion ends; -1 when it runs past `limit`.
    int framesToEnd(UIProgressBar& b, int limit = 200) {
        // The end is tested before each frame, so a bar that is already at rest gives 0 and the
        // result counts only frames that were run.
        for (int n = 0; n < limit; ++n) {
            if (!b.moving()) return n;
            frame();
        }
        return -1;
    }
};

TEST_F(BarTest, ValuesAtOnce) {
    struct Row {
        float current, total, wantWidth;
    };
    // The width is 200 x current / total. It is not capped above, so 150 of 100 gives 300, but a
    // negative value gives 0. A total of zero or less also gives 0 instead of dividing.
    const Row rows[] = {
        {50, 100, 100}, {-5, 100, 0}, {150, 100, 300}, {3, 0, 0}, {0, 0, 0}, {100, -1, 0},
    };
    for (const auto& r : rows) {
        auto& b = bar();
        b.SetValue(r.current, r.total, false, false);
        EXPECT_FLOAT_EQ(width(b), r.wantWidth) << r.current << "/" << r.total;
        EXPECT_TRUE(std::isfinite(width(b)));
        b.sceneObject().destroy();
        frame();
    }
}

TEST_F(BarTest, DownwardMotionTakesThirtyStepsAndAFinalOne) {
    auto& b = bar();
    b.SetValue(90, 100);
    b.SetValue(30, 100, true, false);
    EXPECT_FLOAT_EQ(b.current(), 88);  // the first step ran inside SetValue
    frame();
    EXPECT_FLOAT_EQ(b.current(), 86);
    // The motion covers 60 in steps of 2, and two steps are done. Steps 3 to 30 bring the value to
    // 30 and step 31 ends the motion, which makes 29 frames.
    EXPECT_EQ(framesToEnd(b), 29);
    EXPECT_EQ(b.current(), 30);
    EXPECT_FLOAT_EQ(width(b), 60);
}

TEST_F(BarTest, RepeatedTargetKeepsTheMotionGoing) {
    auto& b = bar();
    b.SetValue(90, 100);
    b.SetValue(30, 100, true, false);
    frame();
    frame();
    const float now = b.current();
    b.SetValue(30, 100, true, false);
    // Three steps have brought the value to 84. A restart would divide the remaining 54 by 30 and
    // show 82.2 straight away.
    EXPECT_EQ(b.current(), now) << "a restart would have stepped at once";
    EXPECT_EQ(framesToEnd(b), 28);
}

TEST_F(BarTest, WithinOneOfTheTargetEndsAtOnce) {
    auto& b = bar();
    // With a total of 1, values from 0 to 1 are within one of each other, so such a bar jumps to
    // its value even when a motion is asked for.
    b.SetValue(0.5f, 1, true, false);
    EXPECT_FALSE(b.moving());
    EXPECT_EQ(b.current(), 0.5f);
    EXPECT_FLOAT_EQ(width(b), 100);
}

TEST_F(BarTest, AddModeUpwardsIsThePlainMotion) {
    auto& b = bar();
    b.SetValue(30, 100);
    b.SetValue(60, 100, true, true);
    EXPECT_FLOAT_EQ(b.current(), 31);
    // Each step adds 1 and the first ran inside SetValue. After step 29 the value is 59, and step
    // 30 both reaches 60 and ends the motion, so no extra closing step follows.
    EXPECT_EQ(framesToEnd(b), 29);
    EXPECT_EQ(b.current(), 60);
}

TEST_F(BarTest, AddModeIsTheDefaultAndRunsThroughTheEnd) {
    auto& b = bar();
    b.SetValue(90, 100);
    b.SetValue(30, 100, true);  // isMotionAdd left at its default
    float last = b.current();
    bool wrapped = false;
    while (b.moving()) {
        frame();
        // In add mode the value climbs to the total and starts again from zero, so a drop between
        // two frames can only be that wrap.
        if (b.current() < last) wrapped = true;
        last = b.current();
    }
    EXPECT_TRUE(wrapped);
    EXPECT_EQ(b.current(), 30);
    EXPECT_EQ(b.total(), 100);
}

TEST_F(BarTest, WorkedAddModeExample) {
    auto& b = bar();
    b.SetValue(80, 100);
    // The way is 20 up to the old total of 100 plus 20 from zero, so 40 in 30 steps of 4/3. Step
    // 15 reaches 100 and step 30 reaches 20.
    b.SetValue(20, 150, true, true);  // step 1
    int step = 1, wrapStep = 0, reachedStep = 0;
    while (b.moving()) {
        frame();
        ++step;
        // The new total takes effect only at the wrap; until then the bar is still measured
        // against 100.
        if (!wrapStep && b.total() == 150) wrapStep = step;
        if (!reachedStep && b.current() == 20) reachedStep = step;
    }
    EXPECT_EQ(wrapStep, 15);
    EXPECT_EQ(reachedStep, 30);
    EXPECT_EQ(step, 31);
    EXPECT_FLOAT_EQ(width(b), 20.0f / 150 * 200);
}

TEST_F(BarTest, DisposeStopsWhereItIs) {
    auto& b = bar();
    b.SetValue(60, 100, true, false);
    frame();
    b.dispose();
    // The value is read after dispose, which must leave it part of the way instead of jumping to
    // the target of 60.
    const float now = b.current();
    frame();
    frame();
    EXPECT_FALSE(b.moving());
    EXPECT_EQ(b.current(), now);
}

TEST_F(BarTest, SetSizeShowsTheFullSizeAtOnceAndScalesLaterValues) {
    auto& b = bar();
    b.SetValue(25, 100);
    EXPECT_FLOAT_EQ(width(b), 50);
    // The new full width shows at once although the value is still 25 of 100. The next SetValue
    // scales from it: half of 120 is 60.
    b.SetSize(120, 8);
    EXPECT_EQ(b.rectTransform().sizeDelta(), (Vector2{120, 8}));
    b.SetValue(50, 100);
    EXPECT_EQ(b.rectTransform().sizeDelta(), (Vector2{60, 8}));
}

// The width is applied only by SetValue, the motion and SetSize; frames in between leave
// whatever was set last, the design width and a size set on the rectangle included.
TEST_F(BarTest, FramesDoNotReapplyTheValue) {
    auto& fresh = bar();
    frame();
    frame();
    EXPECT_EQ(fresh.rectTransform().sizeDelta(), (Vector2{200, 10})) << "a new bar keeps its size";

    auto& b = bar();
    b.SetValue(25, 100);
    b.SetSize(300, 20);
    frame();
    frame();
    // Reapplying 25 of 100 would have shrunk the width to 75.
    EXPECT_EQ(b.rectTransform().sizeDelta(), (Vector2{300, 20}));

    b.rectTransform().setSizeDelta({42, 7});
    frame();
    EXPECT_EQ(b.rectTransform().sizeDelta(), (Vector2{42, 7}));
}

TEST_F(BarTest, WidthInPixels) {
    background = {0, 0, 0, 1};
    auto& b = bar(60, 8);
    b.setColor({1, 1, 1, 1});
    b.SetValue(25, 100);
    frame();
    save("ui-progress-bar");
    int lit = 0;
    for (int x = 0; x < 64; ++x) lit += at(x, 4).r > 128;
    // A quarter of 60 is 15 lit columns; the scan covers all 64, so light beyond the bar's end
    // would be counted too.
    EXPECT_EQ(lit, 15);
    b.SetValue(0, 0);
    frame();
    EXPECT_EQ(at(0, 4).r, 0);
}

}  // namespace
}  // namespace ui_test
