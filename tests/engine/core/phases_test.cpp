// The frame's phases: where they run among the component steps, the order within one, and
// joining and leaving at any time, a running phase included.
#include <gmock/gmock.h>

#include <optional>

#include "tests/support/core_fixture.h"

using namespace core_test;
using engine::FramePhase;
using engine::PhaseHandle;
using ::testing::ElementsAre;

// Adds phase functions that write into the same trace as the recorders, so one list shows both
// kinds of step in sequence.
class PhasesTest : public CoreTest {
  protected:
    // The caller has to keep the returned handle, because dropping it leaves the phase. The tag is
    // both the joined name and the trace entry, and is captured by copy to outlive this call.
    PhaseHandle note(FramePhase p, int order, std::string tag) {
        return engine.phases().join(p, order, tag, [this, tag] { trace.push_back(tag); });
    }
};

TEST_F(PhasesTest, PhasesRunAtTheirPlacesInTheFrame) {
    auto& host = engine.createObject("host");
    recorder(host, "c");
    auto task = [&]() -> engine::Task {
        for (;;) {
            co_await engine::endOfFrame();
            trace.push_back("endOfFrame");
        }
    };
    // The coroutine reaches its captures through the lambda object, so that object is a named
    // local that lives as long as the steps below.
    host.getComponent<Recorder>()->startTask(task());
    std::vector<PhaseHandle> hs;
    // Joined in reverse frame order: the phase decides where a function runs, not the joining.
    for (auto p : {FramePhase::Present, FramePhase::Render, FramePhase::Canvas, FramePhase::Events})
        hs.push_back(note(p, 0, engine::phaseName(p)));
    take();
    engine.step(0.001);
    EXPECT_THAT(take(), ElementsAre("Events", "c.start", "c.update", "c.late", "Canvas", "Render",
                                    "endOfFrame", "Present"));
}

TEST_F(PhasesTest, OrderWithinAPhaseIsByOrderThenByJoining) {
    auto b = note(FramePhase::Render, 10, "b");
    auto a = note(FramePhase::Render, -5, "a");
    auto c = note(FramePhase::Render, 10, "c");
    auto d = note(FramePhase::Render, 0, "d");
    engine.step(0.001);
    // b and c share order 10, so the one that joined first runs first.
    EXPECT_THAT(take(), ElementsAre("a", "d", "b", "c"));

    d.reset();
    { auto gone = std::move(b); }  // a handle dropped leaves the phase too
    EXPECT_FALSE(d.joined());
    EXPECT_TRUE(a.joined());
    engine.step(0.001);
    EXPECT_THAT(take(), ElementsAre("a", "c"));
    EXPECT_EQ(engine.phases().size(FramePhase::Render), 2u);
}

TEST_F(PhasesTest, JoiningAndLeavingWhileThePhaseRuns) {
    // Declared before they are filled, since the function below refers to all three handles.
    std::optional<PhaseHandle> self, later, joined;
    self = engine.phases().join(FramePhase::Canvas, 0, "self", [&] {
        trace.push_back("self");
        self->reset();  // leaves from inside its own call
        later->reset();
        joined = note(FramePhase::Canvas, -1, "joined");  // before self by order, but next time
    });
    later = note(FramePhase::Canvas, 1, "later");
    auto other = note(FramePhase::Canvas, 2, "other");
    engine.step(0.001);
    // later had not had its turn yet and is dropped from the running phase, while joined waits for
    // the next frame although its order would put it first.
    EXPECT_THAT(take(), ElementsAre("self", "other"));
    EXPECT_TRUE(joined->joined());
    engine.step(0.001);
    EXPECT_THAT(take(), ElementsAre("joined", "other"));
}

TEST_F(PhasesTest, AThrowingFunctionIsReportedAndThePhaseGoesOn) {
    auto bad = engine.phases().join(FramePhase::Events, 0, "window",
                                    [] { throw std::runtime_error("no display"); });
    auto good = note(FramePhase::Events, 1, "input");
    engine.step(0.001);
    EXPECT_THAT(take(), ElementsAre("input"));
    ASSERT_EQ(log.count(engine::LogKind::Exception), 1u);
    EXPECT_EQ(log.entries().front().text, "no display");
    // The origin is made of the phase's name and the name given when joining.
    EXPECT_EQ(log.entries().front().stack, "frame phase Events: window");
}

TEST(PhaseHandleTest, AHandleMayOutliveItsEngine) {
    testing_support::LogCapture log;
    PhaseHandle h;
    {
        engine::ManualClock clock;
        engine::Engine e(&clock);
        h = e.phases().join(FramePhase::Render, 0, "camera", [] {});
        EXPECT_TRUE(h.joined());
    }
    // The engine's end detaches the handle, so it reads as not joined and the reset below does
    // nothing harmful.
    EXPECT_FALSE(h.joined());
    h.reset();
}
