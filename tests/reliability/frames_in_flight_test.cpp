// Frames on the offscreen GL device: swapping a pbuffer shows nothing and waits for nothing, so
// without a bound the rasteriser's queue (and the driver's command memory) grew with the frames.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/canvas_fixture.h"
#include "tests/support/resident_memory.h"

namespace {

using canvas_test::CanvasTest;
using engine::Color;
using engine::Rect;

class FramesInFlight : public CanvasTest {
  protected:
    // A screen that changes every frame, so each frame is real work for the rasteriser.
    void build() {
        auto& canvas = makeCanvas();
        for (int i = 0; i < 16; ++i)
            moving_.push_back(&image(canvas.sceneObject(), "box" + std::to_string(i),
                                     Rect{float(i * 3), float(i * 2), 20, 20},
                                     Color{0.1f * float(i % 10), 0.5f, 1, 0.5f}));
    }
    void move(int frame) {
        for (std::size_t i = 0; i < moving_.size(); ++i)
            moving_[i]->rectTransform().setAnchoredPosition(
                {float((frame + int(i) * 7) % 44), float((frame * 3 + int(i)) % 44)});
    }
    // A frame as the player runs it: drawn, shown, ended (RenderLoop's order).
    void show() {
        frame();
        window->present();
        device->endFrame();
    }
    std::vector<engine::canvas::Image*> moving_;
};

// When frame N+2's draws start, frame N is finished: every frame's draws see at most one
// earlier frame unfinished, which the device knows from that frame's fence.
TEST_F(FramesInFlight, AFrameStartsOnlyOnceTheOneBeforeTheLastIsFinished) {
    build();
    std::uint64_t unfinished = 0, checked = 0;
    auto check = world->phases().join(
        engine::FramePhase::Render, engine::PhaseOrder::cameras + 1, "check", [&] {
            unfinished = std::max(unfinished, device->frame() - device->completedFrames());
            ++checked;
        });
    for (int f = 0; f < 200; ++f) {
        move(f);
        show();
    }
    EXPECT_EQ(checked, 200u);
    EXPECT_LE(unfinished, 1u);
    EXPECT_GE(device->completedFrames() + 2, device->frame());
}

// 5,000 frames: the resident size after the first 500 is where it stays.
TEST_F(FramesInFlight, ALongOffscreenRunStaysFlat) {
    build();
    long settled = 0;
    for (int f = 0; f < 5000; ++f) {
        move(f);
        show();
        if (f == 500) settled = testing_support::residentKiB();
    }
    const double grew = double(testing_support::residentKiB() - settled) / 1024;
    RecordProperty("growth_after_frame_500_mib", std::to_string(grew));
    if (!testing_support::kMemoryMeasurable)
        GTEST_SKIP() << "resident memory means nothing under a sanitizer (or on Windows)";
    EXPECT_LT(grew, 8) << "MiB";
}

}  // namespace
