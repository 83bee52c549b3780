// The event system with injected mouse and touch input on the stepped clock: which object gets
// which event for a table of pointer stories.
#include <algorithm>
#include <ostream>
#include <sstream>

#include "engine/canvas/event_system.h"
#include "tests/support/canvas_fixture.h"
#include "tests/support/log_capture.h"

namespace canvas_test {
namespace {

// Handlers are created by addComponent without arguments, so they reach the running test's log
// through this pointer. The test owns the vector. note() dereferences the pointer unchecked, so it
// has to be set before the first frame that can send an event, and set back to null before the
// vector goes away.
std::vector<std::string>* journal = nullptr;

// Appends "object:event" to the log. Only a click with a count above one carries its number, so a
// double click on "low" leaves "low:click" and then "low:click2".
void note(engine::Component& c, const char* what, const PointerEvent& e) {
    std::string s = c.sceneObject().name() + ":" + what;
    if (std::string(what) == "click" && e.clickCount > 1) s += std::to_string(e.clickCount);
    journal->push_back(s);
}

struct Down : engine::Component, PointerDownHandler {
    void onPointerDown(PointerEvent& e) override { note(*this, "down", e); }
};
struct Up : engine::Component, PointerUpHandler {
    void onPointerUp(PointerEvent& e) override { note(*this, "up", e); }
};
struct Click : engine::Component, PointerClickHandler {
    void onPointerClick(PointerEvent& e) override { note(*this, "click", e); }
};
// A down handler that takes the click away.
struct Veto : engine::Component, PointerDownHandler {
    // Noted as "veto" rather than "down", so an expected string shows which of the two down
    // handlers ran.
    void onPointerDown(PointerEvent& e) override {
        note(*this, "veto", e);
        // The event is passed by reference, and the flag cleared here at the press still counts at
        // the release: the "veto" story expects "low:up" and no click after it.
        e.eligibleForClick = false;
    }
};
struct Hover : engine::Component, PointerEnterHandler, PointerExitHandler {
    void onPointerEnter(PointerEvent& e) override { note(*this, "enter", e); }
    void onPointerExit(PointerEvent& e) override { note(*this, "exit", e); }
};
// Noting all four calls pins their order: "init" comes with the press, before any movement, and
// "begin" only once the pointer has gone far enough.
struct Drag : engine::Component,
              InitializePotentialDragHandler,
              BeginDragHandler,
              DragHandler,
              EndDragHandler {
    void onInitializePotentialDrag(PointerEvent& e) override { note(*this, "init", e); }
    void onBeginDrag(PointerEvent& e) override { note(*this, "begin", e); }
    void onDrag(PointerEvent& e) override { note(*this, "drag", e); }
    void onEndDrag(PointerEvent& e) override { note(*this, "end", e); }
};

// Fails in every pointer handler it has, after noting the call.
struct Faulty : engine::Component,
                PointerDownHandler,
                PointerUpHandler,
                PointerClickHandler,
                PointerExitHandler {
    void onPointerDown(PointerEvent& e) override { fail("down", e); }
    void onPointerUp(PointerEvent& e) override { fail("up", e); }
    void onPointerClick(PointerEvent& e) override { fail("click", e); }
    void onPointerExit(PointerEvent& e) override { fail("exit", e); }
    // The note comes before the throw, so the log proves the call was made even though it failed.
    // The message, such as "broken down", is what the test later looks for in the reports.
    void fail(const char* what, const PointerEvent& e) {
        note(*this, what, e);
        throw std::runtime_error(std::string("broken ") + what);
    }
    // The reports name the failing handler by this, as in "Faulty.onPointerDown on 'canvas/bad'".
    std::string typeName() const override { return "Faulty"; }
};

// One row of the table. The name becomes part of the gtest case name, so it must be unique and
// hold only letters, digits and underscores.
struct Story {
    const char* name;
    // The screen, built in a 64x64 canvas: see EventsTest::build.
    const char* scene;
    // "m x y" moves the mouse, "d" and "u" press and release its left button, "t" waits a
    // frame; each of these is one frame. "dt s" makes the frames after it s seconds long and
    // "mc s" sets the multi-click time; neither takes a frame.
    const char* steps;
    // The log's entries in call order, joined by single spaces. The comparison is exact, so an
    // extra event fails the case just as a missing one does.
    const char* expected;
};
// What ctest's list and a failure show of a case: its name, not its bytes.
void PrintTo(const Story& c, std::ostream* os) {
    *os << c.name;
}

// Each case gets a fresh fixture, and with it an empty log and a new event system, so no click
// count or hover carries over from one story to the next.
class EventsTest : public CanvasTest, public ::testing::WithParamInterface<Story> {
  protected:
    void SetUp() override {
        CanvasTest::SetUp();
        journal = &log;
        events = &world->createObject("events").addComponent<EventSystem>();
        // The drag stories are measured against this value: from x = 10, a move to 19.9 is 9.9
        // pixels and still clicks, while a move to 20 is exactly 10 and begins a drag.
        events->pixelDragThreshold = 10;
    }
    void TearDown() override {
        journal = nullptr;
        CanvasTest::TearDown();
    }
    // Scenes:
    //  "overlap": "low" (0..40 square) under "high" (20..60 square), both down/up/click.
    //  "passthrough": the same, "high" not a pointer target.
    //  "chain": "button" (click only, 0..64) holding "icon" (down only, 10..30 square).
    //  "drag": "panel" (drag handler and click, 0..64) holding "item" (down, up, click; 0..32).
    //  "veto": "low" as in "overlap" with a down handler that clears eligibleForClick.
    void build(const std::string& scene) {
        auto& root = makeCanvas().sceneObject();
        // Adds just the handlers asked for. What an object lacks matters as much as what it has,
        // because an event without a handler on the object hit is looked for further up its
        // parents.
        auto handlers = [](engine::SceneObject& o, bool down, bool up, bool click) {
            if (down) o.addComponent<Down>();
            if (up) o.addComponent<Up>();
            if (click) o.addComponent<Click>();
        };
        if (scene == "overlap" || scene == "passthrough") {
            auto& low = image(root, "low", {0, 0, 40, 40}, {1, 0, 0, 1});
            // Created after "low", so it lies on top where the two overlap. That gives the stories
            // their points: (30, 30) is in both, (10, 10) only in "low", (50, 50) only in "high"
            // and (63, 63) in neither.
            auto& high = image(root, "high", {20, 20, 40, 40}, {0, 0, 1, 1});
            handlers(low.sceneObject(), true, true, true);
            handlers(high.sceneObject(), true, true, true);
            // Only these two scenes have Hover, which is why the other stories expect no enter or
            // exit entries.
            low.sceneObject().addComponent<Hover>();
            high.sceneObject().addComponent<Hover>();
            if (scene == "passthrough") high.setRaycastTarget(false);
        } else if (scene == "veto") {
            auto& low = image(root, "low", {0, 0, 40, 40}, {1, 0, 0, 1});
            low.sceneObject().addComponent<Veto>();
            // No Down here, as Veto already takes the press and a second down handler would add an
            // entry of its own.
            handlers(low.sceneObject(), false, true, true);
        } else if (scene == "chain") {
            auto& button = image(root, "button", {0, 0, 64, 64}, {1, 1, 1, 1});
            handlers(button.sceneObject(), false, false, true);
            // The rectangle counts from the button's lower-left corner, which is also the
            // screen's, so (15, 15) hits the icon. The icon takes the press but has no click
            // handler, and the click goes to the button.
            auto& icon = image(button.sceneObject(), "icon", {10, 10, 20, 20}, {1, 0, 0, 1});
            handlers(icon.sceneObject(), true, false, false);
        } else if (scene == "drag") {
            auto& panel = image(root, "panel", {0, 0, 64, 64}, {1, 1, 1, 1});
            // The item has no drag handler, so a press on it is the item's while the drag belongs
            // to the panel: "item:down" is followed by "panel:init".
            panel.sceneObject().addComponent<Drag>();
            handlers(panel.sceneObject(), false, false, true);
            auto& item = image(panel.sceneObject(), "item", {0, 0, 32, 32}, {1, 0, 0, 1});
            handlers(item.sceneObject(), true, true, true);
        }
    }
    // Input is injected before the frame that handles it, one step at a time, so a press finds the
    // pointer where an earlier move has already put it. "t" matches no branch and simply runs a
    // frame without new input.
    void run(const std::string& steps) {
        std::istringstream in(steps);
        std::string op;
        // Holds for the rest of the story once "dt" has changed it, and starts afresh with each
        // run.
        double dt = 1.0 / 30;
        while (in >> op) {
            if (op == "dt") {
                in >> dt;
                continue;
            }
            if (op == "mc") {
                in >> events->multiClickTime;
                continue;
            }
            if (op == "m") {
                float x, y;
                in >> x >> y;
                engine::inject::mouseMove(x, y);
            } else if (op == "d") {
                engine::inject::mouseButton(0, true);
            } else if (op == "u") {
                engine::inject::mouseButton(0, false);
            }
            frame(dt);
        }
    }
    // The separator goes in only once there is text, so an empty log gives an empty string.
    std::string joined() const {
        std::string s;
        for (auto& e : log) s += (s.empty() ? "" : " ") + e;
        return s;
    }
    std::vector<std::string> log;
    EventSystem* events = nullptr;
};

TEST_P(EventsTest, Story) {
    build(GetParam().scene);
    run(GetParam().steps);
    EXPECT_EQ(joined(), GetParam().expected);
}

// In the diagonal story the pointer goes from (10, 10) to (15, 15), about 7.1 pixels, so it stays
// a click. In the longer one 15 is 5 pixels away and 21 is 11: the drag begins there, the item
// gets its "up" early, and the release ends the drag without a click.
INSTANTIATE_TEST_SUITE_P(
    Pointer, EventsTest,
    ::testing::Values(
        Story{"topmostWins", "overlap", "m 30 30 d u", "high:enter high:down high:up high:click"},
        Story{"belowWhereOnlyItLies", "overlap", "m 10 10 d u",
              "low:enter low:down low:up low:click"},
        Story{"nonTargetLetsThrough", "passthrough", "m 30 30 d u",
              "low:enter low:down low:up low:click"},
        Story{"enterAndExitFollowThePointer", "overlap", "m 10 10 m 30 30 m 63 63 m 1 63",
              "low:enter low:exit high:enter high:exit"},
        Story{"upOutsideGivesNoClick", "overlap", "m 10 10 d m 63 5 u",
              "low:enter low:down low:exit low:up"},
        Story{"upOverAnotherGivesNoClick", "overlap", "m 10 10 d m 50 50 u",
              "low:enter low:down low:exit high:enter low:up"},
        Story{"clickGoesUpTheChainPastADownHandler", "chain", "m 15 15 d u",
              "icon:down button:click"},
        Story{"doubleClickCounts", "overlap", "m 10 10 d u d u",
              "low:enter low:down low:up low:click low:down low:up low:click2"},
        // Frames of a quarter second keep the times exact: the presses lie 0.5 s apart.
        Story{"secondClickJustInsideTheMultiClickTimeCounts", "overlap",
              "dt 0.25 mc 0.5001 m 10 10 d u d u",
              "low:enter low:down low:up low:click low:down low:up low:click2"},
        Story{"secondClickAtExactlyTheMultiClickTimeIsANewOne", "overlap",
              "dt 0.25 mc 0.5 m 10 10 d u d u",
              "low:enter low:down low:up low:click low:down low:up low:click"},
        Story{"clickTakenAwayByAHandlerIsNotSent", "veto", "m 10 10 d u", "low:veto low:up"},
        Story{"belowTheDragThresholdStillClicks", "drag", "m 10 10 d m 15 15 u",
              "item:down panel:init item:up item:click"},
        Story{"dragBeyondTheThresholdTakesThePress", "drag", "m 10 10 d m 15 10 m 21 10 m 30 10 u",
              "item:down panel:init panel:begin item:up panel:drag panel:drag panel:end"},
        Story{"dragOfExactlyTheThresholdBegins", "drag", "m 10 10 d m 20 10 u",
              "item:down panel:init panel:begin item:up panel:drag panel:end"},
        Story{"dragJustShortOfTheThresholdStillClicks", "drag", "m 10 10 d m 19.9 10 u",
              "item:down panel:init item:up item:click"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(CanvasTest, AFailingHandlerIsReportedAndThePointersUpdateGoesOn) {
    testing_support::LogCapture capture;
    std::vector<std::string> log;
    journal = &log;
    auto& es = world->createObject("events").addComponent<EventSystem>();
    auto& root = makeCanvas().sceneObject();
    // The two images split the screen at x = 32, so the later move from 10 to 40 leaves one and
    // enters the other in a single frame.
    auto& bad = image(root, "bad", {0, 0, 32, 64}, {1, 0, 0, 1}).sceneObject();
    bad.addComponent<Faulty>();
    bad.addComponent<Click>();  // beside the failing one: still called
    auto& other = image(root, "other", {32, 0, 32, 64}, {0, 1, 0, 1}).sceneObject();
    other.addComponent<Hover>();

    engine::inject::mouseMove(10, 10);
    frame();
    engine::inject::mouseButton(0, true);
    frame();
    // The left mouse button's pointer has the id -1. It is read through the same address after the
    // release and the move, so its entry has to stay in place between frames.
    const PointerEvent* p = es.pointer(-1);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->pointerPress.get(), &bad) << "the press was recorded after the failure";
    EXPECT_EQ(p->clickCount, 1);
    engine::inject::mouseButton(0, false);
    frame();
    // The release is completed although both the up and the click handler threw during it.
    EXPECT_EQ(p->pointerPress.get(), nullptr);
    EXPECT_FALSE(p->eligibleForClick);
    engine::inject::mouseMove(40, 10);
    frame();
    EXPECT_EQ(p->pointerEnter.get(), &other);
    // "bad:click" stands twice because entries name the object, not the component: one is from
    // Faulty, the other from Click. There is no "bad:enter", since neither of them handles
    // entering.
    EXPECT_EQ(log, (std::vector<std::string>{"bad:down", "bad:up", "bad:click", "bad:click",
                                             "bad:exit", "other:enter"}));
    // The canvas, still under the pointer, and the new object; the failing one has left.
    ASSERT_EQ(p->hovered.size(), 2u);
    EXPECT_EQ(p->hovered[0].get(), &root);
    EXPECT_EQ(p->hovered[1].get(), &other);

    // One report per failed call, naming the handler and the object.
    std::vector<std::string> reports;
    // Other kinds of log entry are passed over, so only reported exceptions are compared.
    for (const auto& m : capture.entries())
        if (m.kind == engine::LogKind::Exception) reports.push_back(m.text + " | " + m.stack);
    // Five calls reached "bad" but only four failed; the plain Click beside Faulty leaves no
    // report.
    EXPECT_EQ(reports, (std::vector<std::string>{
                           "broken down | Faulty.onPointerDown on 'canvas/bad'",
                           "broken up | Faulty.onPointerUp on 'canvas/bad'",
                           "broken click | Faulty.onPointerClick on 'canvas/bad'",
                           "broken exit | Faulty.onPointerExit on 'canvas/bad'",
                       }));
    journal = nullptr;
}

TEST_F(CanvasTest, TouchesArePointersOfTheirOwnAndReportWhatTheySaw) {
    std::vector<std::string> log;
    journal = &log;
    auto& es = world->createObject("events").addComponent<EventSystem>();
    auto& root = makeCanvas().sceneObject();
    auto& a = image(root, "a", {0, 0, 32, 64}, {1, 0, 0, 1});
    a.sceneObject().addComponent<Click>();
    auto& b = image(root, "b", {32, 0, 32, 64}, {0, 1, 0, 1});
    b.sceneObject().addComponent<Click>();
    // Both fingers land in the same frame, one on each image. The finger's id is also the id its
    // pointer is looked up by.
    engine::inject::touch(7, engine::TouchPhase::Began, 10, 10);
    engine::inject::touch(8, engine::TouchPhase::Began, 40, 10);
    frame();
    ASSERT_NE(es.pointer(7), nullptr);
    EXPECT_EQ(es.pointer(7)->pointerPress.get(), &a.sceneObject());
    EXPECT_EQ(es.pointer(8)->pointerPress.get(), &b.sceneObject());
    EXPECT_EQ(es.pointer(8)->pressPosition, (Vector2{40, 10}));
    EXPECT_EQ(es.pointer(8)->pressEventCamera.get(), nullptr);  // an overlay
    // Lifted one pixel off on each axis but still over "b", so it counts as a click. The fingers
    // are lifted in the opposite order to the one they landed in.
    engine::inject::touch(8, engine::TouchPhase::Ended, 41, 11);
    engine::inject::touch(7, engine::TouchPhase::Ended, 10, 10);
    frame();
    std::sort(log.begin(), log.end());  // in the input's order of touches
    EXPECT_EQ(log, (std::vector<std::string>{"a:click", "b:click"}));
    // A touch's pointer is dropped once the finger is lifted, unlike the mouse's, so it must not
    // be held across that frame.
    EXPECT_EQ(es.pointer(7), nullptr);
    journal = nullptr;
}

}  // namespace
}  // namespace canvas_test
