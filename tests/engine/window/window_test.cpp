// The event pump and the input state, fed through SDL's queue by injected events: the same road
// real ones take. A headless window has the queue without any video.
#include <gmock/gmock.h>

#include "engine/core/engine.h"
#include "engine/window/window.h"

namespace {

using engine::input;
using engine::TouchPhase;
namespace inject = engine::inject;
namespace keys = engine::keys;

// Holds a headless window of 200 x 100 and notes what its two callbacks report, so a test can
// check both the order and the number of the calls.
class WindowTest : public ::testing::Test {
  protected:
    WindowTest() {
        engine::WindowOptions o;
        o.width = 200;
        o.height = 100;
        o.mode = engine::WindowMode::Headless;
        window = std::make_unique<engine::Window>(o);
        window->onPause = [this](bool p) { pauses.push_back(p); };
        window->onClose = [this] { ++closes; };
    }
    std::unique_ptr<engine::Window> window;
    std::vector<bool> pauses;
    int closes = 0;
};

TEST_F(WindowTest, KeysGoDownForOneFrameAndStayHeldUntilReleased) {
    // Injecting only queues the event. The input state changes when pumpEvents takes it out, and
    // one pump stands for one frame.
    inject::key(keys::Tab, true);
    inject::key(keys::BackQuote, true);
    window->pumpEvents();
    EXPECT_TRUE(input().keyDown(keys::Tab));
    EXPECT_TRUE(input().keyDown(keys::BackQuote));
    EXPECT_TRUE(input().key(keys::Tab));
    window->pumpEvents();  // the next frame: still held, no longer "down"
    EXPECT_FALSE(input().keyDown(keys::Tab));
    EXPECT_TRUE(input().key(keys::Tab));
    // Only Tab is released, so BackQuote, still held from the first pump, shows that keys are
    // tracked one by one.
    inject::key(keys::Tab, false);
    window->pumpEvents();
    EXPECT_TRUE(input().keyUp(keys::Tab));
    EXPECT_FALSE(input().key(keys::Tab));
    EXPECT_TRUE(input().key(keys::BackQuote));
    // A key pressed and released within one frame was down in it.
    inject::key('a', true);
    // Both events reach the same pump. keyDown and keyUp tell what happened during the frame and
    // are both true, while key tells the state at its end and is false.
    inject::key('a', false);
    window->pumpEvents();
    EXPECT_TRUE(input().keyDown('a'));
    EXPECT_TRUE(input().keyUp('a'));
    EXPECT_FALSE(input().key('a'));
}

TEST_F(WindowTest, MouseAndTouchesCountFromTheLowerLeftCorner) {
    // Positions go in and come out counted from the lower-left corner, whereas SDL counts y down
    // from the top. A value of 20 in a window 100 high would read 80 if only one side were turned
    // over.
    inject::mouseMove(30, 20);
    inject::mouseButton(0, true);
    window->pumpEvents();
    EXPECT_FLOAT_EQ(input().mouseX(), 30);
    EXPECT_FLOAT_EQ(input().mouseY(), 20);
    EXPECT_TRUE(input().mouseButtonDown(0));
    EXPECT_TRUE(input().mouseButton(0));
    EXPECT_FALSE(input().mouseButton(1));
    inject::mouseButton(0, false);
    inject::scroll(0, -2);
    window->pumpEvents();
    EXPECT_TRUE(input().mouseButtonUp(0));
    EXPECT_FLOAT_EQ(input().scrollY(), -2);

    // The ids 7 and 9 are neither small nor consecutive, so a touch has to be found by its id and
    // not by its place in the list.
    inject::touch(7, TouchPhase::Began, 50, 25);
    inject::touch(9, TouchPhase::Began, 150, 75);
    window->pumpEvents();
    ASSERT_EQ(input().touches().size(), 2u);
    auto* t = input().touch(7);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->phase, TouchPhase::Began);
    // SDL carries finger positions as fractions of the window, here 50 / 200 = 0.25, so a small
    // tolerance allows for the way there and back.
    EXPECT_NEAR(t->x, 50, 0.01);
    EXPECT_NEAR(t->y, 25, 0.01);
    inject::touch(7, TouchPhase::Moved, 60, 30);
    window->pumpEvents();
    // Looked up again after the pump instead of using the earlier pointer, because the pump
    // updates the touches.
    t = input().touch(7);
    EXPECT_EQ(t->phase, TouchPhase::Moved);
    // The delta is the move since the previous frame: 60 - 50 = 10.
    EXPECT_NEAR(t->deltaX, 10, 0.01);
    // Finger 9 sent nothing in this frame, yet it stays in the list and its phase goes from Began
    // to Stationary.
    EXPECT_EQ(input().touch(9)->phase, TouchPhase::Stationary);
    inject::touch(7, TouchPhase::Ended, 60, 30);
    window->pumpEvents();
    // An ended touch stays readable for the frame of its end, so code that polls once a frame can
    // see the phase.
    EXPECT_EQ(input().touch(7)->phase, TouchPhase::Ended);
    window->pumpEvents();
    EXPECT_EQ(input().touch(7), nullptr);  // gone the frame after it ended
    EXPECT_EQ(input().touches().size(), 1u);
}

TEST_F(WindowTest, FocusLossAndMinimisingPauseOnceAndGettingBothBackResumes) {
    // A key is held before the focus goes, so the test can see that losing focus releases it
    // without a key-up event being injected.
    inject::key('x', true);
    window->pumpEvents();
    inject::focus(false);
    window->pumpEvents();
    EXPECT_THAT(pauses, testing::ElementsAre(true));
    EXPECT_FALSE(input().key('x'));  // held keys are let go while away
    // Focus loss and minimising are two reasons for one pause. The second adds no call, and the
    // pause ends only when both are gone.
    inject::minimize(true);
    window->pumpEvents();
    EXPECT_THAT(pauses, testing::ElementsAre(true));  // already paused
    inject::focus(true);
    window->pumpEvents();
    EXPECT_THAT(pauses, testing::ElementsAre(true));  // still minimised
    inject::minimize(false);
    window->pumpEvents();
    EXPECT_THAT(pauses, testing::ElementsAre(true, false));
    EXPECT_TRUE(window->paused() == false);

    EXPECT_FALSE(window->closeRequested());
    inject::close();
    window->pumpEvents();
    EXPECT_TRUE(window->closeRequested());
    // The request is both a flag that can be polled and a single call to onClose.
    EXPECT_EQ(closes, 1);
}

// The player's wiring: the window's pause reaches the components as the engine's pause.
class PauseNote : public engine::Component {
  public:
    std::vector<bool> seen;

  protected:
    void onPause(bool p) override { seen.push_back(p); }
};

TEST_F(WindowTest, PausesReachComponentsThroughTheFrameLoop) {
    engine::ManualClock clock;
    engine::Engine e(&clock);
    // This replaces the fixture's handler, so pauses stays empty here. The lambda refers to e, so
    // the window must not be pumped once e is gone.
    window->onPause = [&e](bool p) { e.queuePause(p); };
    // With the pump joined to the Events phase, e.step takes the injected events out itself and
    // the test never calls pumpEvents.
    auto pump = e.phases().join(engine::FramePhase::Events, engine::PhaseOrder::window, "window",
                                [this] { window->pumpEvents(); });
    auto& note = e.createObject("o").addComponent<PauseNote>();
    inject::focus(false);
    // The second step injects nothing new. It gives the queued pause time to arrive and shows that
    // it is not delivered again.
    e.step(0.1);
    e.step(0.1);
    inject::focus(true);
    e.step(0.1);
    e.step(0.1);
    EXPECT_THAT(note.seen, testing::ElementsAre(true, false));
}

TEST(WindowLife, OneAtATimeAndInjectionNeedsOne) {
    // No window exists yet in this test, so there is nothing to inject into and the call throws
    // instead of dropping the key.
    EXPECT_THROW(inject::key('a', true), std::logic_error);
    engine::WindowOptions o;
    o.mode = engine::WindowMode::Headless;
    engine::Window w(o);
    EXPECT_EQ(engine::Window::current(), &w);
    EXPECT_FALSE(w.hasContext());
    EXPECT_EQ(w.driver(), "none");
    // The first window is still alive here, so building a second one throws.
    EXPECT_THROW(engine::Window{o}, std::logic_error);
    o.width = 0;
}

TEST(WindowLife, OffscreenHasAContextOfItsSize) {
    engine::WindowOptions o;
    o.mode = engine::WindowMode::Offscreen;
    o.width = 48;
    o.height = 32;
    engine::Window w(o);
    EXPECT_TRUE(w.hasContext());
#ifdef _WIN32
    EXPECT_EQ(w.driver(), "windows") << "Windows has no EGL: a hidden window stands in";
#else
    EXPECT_EQ(w.driver(), "offscreen");
#endif
    EXPECT_EQ(w.width(), 48);
    EXPECT_EQ(w.height(), 32);
}

}  // namespace
