// UIButton: callbacks, the press effect (scale, the offset of an uncentred pivot, the resting
// position), continuous click on the stepped clock, and the disabled states.
#include "src/ui/ui_button.h"
#include "tests/support/log_capture.h"
#include "tests/ui/ui_fixture.h"

namespace ui_test {
namespace {

using Korvane::ui::UIButton;

// The three callbacks write into log, repeats and pressedAt, so a test presses the button and then
// reads the order and the times from these fields.
class ButtonTest : public UiTest {
  protected:
    // The default rectangle spans 16 to 48 on both axes, so press(32, 32) in the tests lands on
    // its centre.
    UIButton& button(Rect r = {16, 16, 32, 32}) {
        auto& b = widget<UIButton>("button", r);
        b.pointerDown = {[this](PointerEvent* e) { note("down", e); }};
        b.pointerUp = {[this](PointerEvent* e) { note("up", e); }};
        b.pointerClick = {[this](PointerEvent* e) { note("click", e); }};
        return b;
    }
    // A null event marks a click made by the repetition. It is logged as "click(null)" and its
    // game time goes into repeats, while the release's own click carries an event and is only
    // logged.
    void note(const char* what, PointerEvent* e) {
        log.push_back(std::string(what) + (e ? "" : "(null)"));
        if (std::string(what) == "down") pressedAt = world->time().time;
        if (!e) repeats.push_back(world->time().time);
    }
    std::string joined() const {
        std::string s;
        for (auto& e : log) s += (s.empty() ? "" : " ") + e;
        return s;
    }
    // Frames of `dt` until `seconds` of game time have passed.
    void hold(double seconds, double dt = 0.01) {
        // The 1e-9 absorbs the rounding of the summed steps. Without it a sum just short of
        // `seconds` would add a frame, for example a 51st for hold(0.5).
        for (double t = 0; t < seconds - 1e-9; t += dt) frame(dt);
    }
    Vector3 scale(UIButton& b) { return b.rectTransform().localScale; }
    Vector3 position(UIButton& b) { return b.rectTransform().localPosition; }

    PointerEvent event;
    std::vector<std::string> log;
    std::vector<double> repeats;
    double pressedAt = -1;
};

TEST_F(ButtonTest, ClickThroughTheEventSystemGrowsWhileHeld) {
    auto& b = button();
    const Vector3 rest = position(b);
    press(32, 32);
    EXPECT_FLOAT_EQ(scale(b).x, 1.05f);
    EXPECT_FLOAT_EQ(scale(b).y, 1.05f);
    EXPECT_FLOAT_EQ(scale(b).z, 1);
    // Pivot at the lower left: moved by (-0.5, +0.5) x 5 % of the size.
    EXPECT_FLOAT_EQ(position(b).x, rest.x - 32 * 0.5f * 0.05f);
    // With a 32 by 32 button both offsets are 0.8 units: x goes left and y goes up.
    EXPECT_FLOAT_EQ(position(b).y, rest.y + 32 * 0.5f * 0.05f);
    release();
    EXPECT_EQ(joined(), "down up click");
    EXPECT_EQ(scale(b), (Vector3{1, 1, 1}));
    // The expected z is a literal 0, not rest.z; only x and y are compared with the resting
    // position.
    EXPECT_EQ(position(b), (Vector3{rest.x, rest.y, 0}));
}

TEST_F(ButtonTest, DisabledButtonReportsNothingAndKeepsItsLook) {
    auto& b = button();
    // Repetition is switched on so that the checks below would also notice one started by a
    // disabled button.
    b.SetEnableContinuousClick(true);
    // This frame gets the button's first build out of the way, so a higher count afterwards could
    // only come from disabling it.
    frame();
    const int rebuilds = b.rebuildCount();
    b.SetEnabled(false);
    frame();
    EXPECT_EQ(b.rebuildCount(), rebuilds);
    press(32, 32);
    EXPECT_EQ(scale(b), (Vector3{1, 1, 1}));
    EXPECT_FALSE(b.isInvoking("OnLongClick"));
    // Half a second is longer than the 0.3 s delay before a first repeat, so a wrongly started
    // repetition would show in the log.
    hold(0.5);
    release();
    EXPECT_EQ(joined(), "");
}

TEST_F(ButtonTest, WithoutClickScaleCallbacksAndRepeatsStillWork) {
    auto& b = button();
    b.SetClickScale(false);
    b.SetEnableContinuousClick(true);
    const Vector3 rest = position(b);
    press(32, 32);
    EXPECT_EQ(scale(b), (Vector3{1, 1, 1}));
    EXPECT_EQ(position(b), rest);
    // The first repeat is due 0.3 s after the press and the second at least 0.05 s later, so 0.31
    // s leaves room for exactly one "click(null)".
    hold(0.31);
    release();
    EXPECT_EQ(joined(), "down click(null) up click");
    EXPECT_EQ(position(b), rest);
    EXPECT_EQ(b.scaleType(), 0);
}

TEST_F(ButtonTest, PressEffectCases) {
    struct Row {
        const char* name;
        Vector2 pivot;
        Vector3 startScale;
        // Where a script puts the button before the first press, and between the two presses
        // (no UpdateOriginalPosition): nullopt leaves it.
        std::optional<Vector3> before, between;
        Vector3 heldScale;
        // The local position after the second release.
        std::optional<Vector3> finalPosition;
    };
    // The held x and y are the start scale times 1.05, so 2 becomes 2.1. The held z is 1 whatever
    // it was before, 3 in the first row.
    const Row rows[] = {
        {"centredScaleZGoesToOne", {0.5f, 0.5f}, {2, 2, 3}, {}, {}, {2 * 1.05f, 2 * 1.05f, 1}, {}},
        // Jumps back to the first recorded position at the next press and release.
        {"uncentredJumpsBack",
         {0, 0},
         {1, 1, 1},
         Vector3{10, 10, 0},
         Vector3{20, 20, 0},
         {1.05f, 1.05f, 1},
         Vector3{10, 10, 0}},
        // (-1, -1) reads as "not recorded": the second press records the new position.
        {"minusOneIsRecordedAgain",
         {0, 0},
         {1, 1, 1},
         Vector3{-1, -1, 0},
         Vector3{20, 20, 0},
         {1.05f, 1.05f, 1},
         Vector3{20, 20, 0}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        auto& b = button();
        auto& rt = b.rectTransform();
        rt.setPivot(r.pivot);
        rt.localScale = r.startScale;
        if (r.before) rt.setLocalPosition(*r.before);
        const Vector3 start = position(b);
        // The handlers are called directly, so no hit test is involved and a row may put the
        // button anywhere.
        b.OnPointerDown(&event);
        EXPECT_FLOAT_EQ(scale(b).x, r.heldScale.x);
        EXPECT_FLOAT_EQ(scale(b).y, r.heldScale.y);
        EXPECT_FLOAT_EQ(scale(b).z, r.heldScale.z);
        // Only a centred pivot keeps the position during the press; the other rows are shifted, so
        // they are checked after the release instead.
        if (r.pivot == Vector2{0.5f, 0.5f}) {
            EXPECT_EQ(position(b), start);
        }
        b.OnPointerUp(&event);
        // The release brings back the whole start scale, including the z that the press had set to
        // 1.
        EXPECT_EQ(scale(b), r.startScale);
        if (r.between) rt.setLocalPosition(*r.between);
        // The button has moved since the first release, so this second press and release show
        // which position was remembered: the old one, or the one it stands at now.
        b.OnPointerDown(&event);
        b.OnPointerUp(&event);
        if (r.finalPosition) {
            EXPECT_EQ(position(b), *r.finalPosition);
        }
        // The recorded position outlives a press, so each row works on a button of its own and
        // removes it before the next row.
        b.sceneObject().destroy();
        frame();
    }
}

TEST_F(ButtonTest, ContinuousClickRepeatsWithNullEventsUntilRelease) {
    auto& b = button();
    b.SetEnableContinuousClick(true);
    press(32, 32);
    // At worst the repeats come 0.31, 0.37, 0.43 and 0.49 s after the press, which is why at least
    // four are expected below.
    hold(0.5);
    const double pressed = pressedAt;
    release();
    const std::size_t n = repeats.size();
    hold(1);
    EXPECT_EQ(repeats.size(), n) << "repeats after the release";
    ASSERT_GE(n, 4u);
    // A repeat can only run on a frame, so it may come up to one 0.01 s step after the 0.3 s delay
    // or the 0.05 s interval. The 1e-6 allows for rounding.
    EXPECT_GE(repeats[0] - pressed, 0.3 - 1e-6);
    EXPECT_LT(repeats[0] - pressed, 0.31 + 1e-6);
    for (std::size_t i = 1; i < n; ++i) {
        EXPECT_GE(repeats[i] - repeats[i - 1], 0.05 - 1e-6) << i;
        EXPECT_LT(repeats[i] - repeats[i - 1], 0.06 + 1e-6) << i;
    }
    // The release's own click comes last, with its event.
    EXPECT_EQ(log.back(), "click");
    EXPECT_EQ(log[log.size() - 2], "up");
}

TEST_F(ButtonTest, ShortTapCancelsTheRepetition) {
    auto& b = button();
    b.SetEnableContinuousClick(true);
    press(32, 32);
    // The release comes before the 0.3 s delay is over. The second that follows runs well past
    // that point, so a repeat left pending would appear in the log.
    hold(0.2);
    release();
    hold(1);
    EXPECT_EQ(joined(), "down up click");
}

TEST_F(ButtonTest, DisabledDuringAPressStillEndsRepeatsAndPressedLook) {
    auto& b = button();
    b.SetEnableContinuousClick(true);
    const Vector3 rest = position(b);
    press(32, 32);
    // This covers the repeats due at about 0.3 s and 0.35 s, so the button is disabled in the
    // middle of a running repetition.
    hold(0.36);
    b.SetEnabled(false);
    // The count is taken before the release, so a repeat during the release or in the following
    // second would change it.
    const std::size_t n = repeats.size();
    EXPECT_GE(n, 2u);
    release();
    hold(1);
    EXPECT_EQ(repeats.size(), n);
    EXPECT_EQ(scale(b), (Vector3{1, 1, 1}));
    EXPECT_EQ(position(b), (Vector3{rest.x, rest.y, 0}));
    // Nothing else of the release ran: no up, no click.
    EXPECT_EQ(log.back(), "click(null)");
}

TEST_F(ButtonTest, FailingCallbacksLeaveThePressEffectAndTheRepetitionComplete) {
    testing_support::LogCapture messages;
    auto& b = button();
    b.SetEnableContinuousClick(true);
    // These replace the recording callbacks, so "down" and "up" are not logged here and pressedAt
    // stays -1. The click callback is still the recording one and fills repeats.
    b.pointerDown = {[](PointerEvent*) { throw std::runtime_error("down failed"); }};
    b.pointerUp = {[](PointerEvent*) { throw std::runtime_error("up failed"); }};
    const Vector3 rest = position(b);
    press(32, 32);
    EXPECT_FLOAT_EQ(scale(b).x, 1.05f) << "pressed despite the failed callback";
    hold(0.5);
    release();
    const std::size_t n = repeats.size();
    EXPECT_GE(n, 2u);
    hold(1);
    EXPECT_EQ(repeats.size(), n) << "the repetition ended with the release";
    EXPECT_EQ(scale(b), (Vector3{1, 1, 1}));
    EXPECT_EQ(position(b), (Vector3{rest.x, rest.y, 0}));
    // The text of each exception has to reach the log; the button carries on, but the failure is
    // not swallowed silently.
    EXPECT_TRUE(messages.contains("down failed"));
    EXPECT_TRUE(messages.contains("up failed"));
}

}  // namespace
}  // namespace ui_test
