/*
 * Drives coroutine tasks and delayed calls owned by a component, stepping the engine by hand so
 * that the time and frame of each resumption are known. Notes from the host and from recorder
 * components go into one trace, which take() returns and empties, so a test can compare the order
 * of events within a frame. Each coroutine lambda is kept in a named local because its captures
 * live in the closure, not in the coroutine's frame: a temporary closure would leave them dangling
 * after the first wait.
 */
#include <gmock/gmock.h>

#include "tests/support/core_fixture.h"

using namespace core_test;
using ::testing::ElementsAre;

namespace {

// Sets a flag when the task's frame is freed: proves a dead task's locals are released.
struct FrameGuard {
    // Written through when the frame is freed, so the flag must outlive the task.
    bool* freed;
    ~FrameGuard() { *freed = true; }
};

// Owns the tasks under test; its "late" note marks lateUpdate in the trace, which shows on which
// side of it a task resumed.
class Host : public engine::Component {
  public:
    // Null until makeHost() sets it, and note() does not check, so no frame may run before that.
    std::vector<std::string>* trace = nullptr;
    void note(std::string s) { trace->push_back(std::move(s)); }

  protected:
    void lateUpdate() override { note("late"); }
};

}  // namespace

class TaskTest : public CoreTest {
  protected:
    // Initialised through makeHost() while the fixture is being built; this works because the
    // CoreTest base, with its engine and trace, is complete by then.
    Host& host = makeHost();
    Host& makeHost() {
        auto& h = engine.createObject("host").addComponent<Host>();
        h.trace = &trace;
        return h;
    }
};

TEST_F(TaskTest, FirstStepRunsInsideStartAndNextFrameResumesOneFrameLater) {
    auto task = [&]() -> engine::Task {
        host.note("step1");
        co_await engine::nextFrame();
        host.note("step2");
        co_await engine::nextFrame();
        host.note("step3");
    };
    // Runs a frame and drops its notes, so the "late" of that frame cannot mix with what
    // startTask() produces.
    engine.step(0.001);
    take();
    host.startTask(task());
    EXPECT_THAT(take(), ElementsAre("step1"));
    EXPECT_EQ(host.runningTasks(), 1u);
    // Each frame serves one wait, before lateUpdate: the first gives "step2", "late", the second
    // "step3", "late".
    engine.step(0.001);
    engine.step(0.001);
    EXPECT_THAT(take(), ElementsAre("step2", "late", "step3", "late"));
    EXPECT_EQ(host.runningTasks(), 0u);
}

TEST_F(TaskTest, NextFrameWaitStartedInUpdateDoesNotResumeInTheSameFrame) {
    auto& r = recorder(engine.createObject("r"), "r");
    bool started = false;
    auto body = [&]() -> engine::Task {
        co_await engine::nextFrame();
        host.note("resumed");
    };
    r.onUpdate = [&] {
        // onUpdate runs in every frame; without the flag the second frame would start another
        // task.
        if (started) return;
        started = true;
        host.startTask(body());
    };
    engine.step(0.001);
    // The body notes "resumed" just once, so finding it in the next frame's trace proves that it
    // did not happen in this one.
    take();
    engine.step(0.001);
    EXPECT_THAT(take(), ElementsAre("r.update", "resumed", "late", "r.late"));
}

TEST_F(TaskTest, EndOfFrameComesAfterLateUpdate) {
    engine.step(0.001);
    take();
    auto body = [&]() -> engine::Task {
        co_await engine::endOfFrame();
        host.note("end1");
        // This wait begins while end-of-frame waits are being served and must hold until the next
        // frame, or "end2" would follow "end1" at once.
        co_await engine::endOfFrame();
        host.note("end2");
    };
    host.startTask(body());
    engine.step(0.001);
    EXPECT_THAT(take(), ElementsAre("late", "end1"));
    engine.step(0.001);
    EXPECT_THAT(take(), ElementsAre("late", "end2"));
}

TEST_F(TaskTest, SecondsFollowTheSteppedGameTime) {
    std::vector<double> at;
    auto body = [&]() -> engine::Task {
        co_await engine::waitSeconds(1.0);
        at.push_back(engine.time().time);
        co_await engine::waitSeconds(0.5);
        at.push_back(engine.time().time);
    };
    host.startTask(body());
    // Nine steps reach 0.9, short of the 1.0 wait; the tenth completes it. Repeated 0.1 steps are
    // inexact in doubles, hence the near comparison.
    for (int i = 0; i < 9; ++i) engine.step(0.1);
    EXPECT_TRUE(at.empty());
    engine.step(0.1);
    ASSERT_EQ(at.size(), 1u);
    EXPECT_NEAR(at[0], 1.0, 1e-9);
    // The second wait counts from the resumption at 1.0 and is due at 1.5: still pending at 1.4,
    // done one step later.
    engine.step(0.4);
    EXPECT_EQ(at.size(), 1u);
    engine.step(0.1);
    ASSERT_EQ(at.size(), 2u);
}

TEST_F(TaskTest, FixedStepWaitResumesAfterEachFixedStep) {
    int resumed = 0;
    auto body = [&]() -> engine::Task {
        for (;;) {
            // Waiting again during a fixed step holds until the next one, so the count follows
            // fixed steps, not frames.
            co_await engine::nextFixedStep();
            ++resumed;
        }
    };
    host.startTask(body());
    engine.step(0.05);  // two fixed steps
    EXPECT_EQ(resumed, 2);
}

TEST_F(TaskTest, TaskDiesWithItsComponentAndItsFrameIsFreed) {
    bool freed = false, resumed = false;
    auto body = [&]() -> engine::Task {
        FrameGuard g{&freed};
        co_await engine::waitSeconds(1);
        resumed = true;
    };
    host.startTask(body());
    engine.step(0.5);
    // Halfway through the wait. The flag is checked before any further step, so destroying the
    // object has to free the frame at once.
    host.sceneObject().destroy();
    EXPECT_TRUE(freed);
    for (int i = 0; i < 5; ++i) engine.step(0.5);
    EXPECT_FALSE(resumed);
}

TEST_F(TaskTest, TaskDestroyingItsOwnComponentStopsAtItsNextWait) {
    bool freed = false;
    std::vector<int> steps;
    auto body = [&]() -> engine::Task {
        FrameGuard g{&freed};
        steps.push_back(1);
        // Runs inside startTask(). The coroutine is still executing, so its frame can't be freed
        // here; that happens once it suspends at the wait below, before startTask() returns.
        host.destroy();
        steps.push_back(2);  // the step in progress finishes
        co_await engine::nextFrame();
        steps.push_back(3);
    };
    host.startTask(body());
    EXPECT_TRUE(freed);
    engine.step(0.001);
    EXPECT_THAT(steps, ElementsAre(1, 2));
}

TEST_F(TaskTest, StoppedTaskNeverResumes) {
    int n = 0;
    auto body = [&]() -> engine::Task {
        for (;;) {
            ++n;
            co_await engine::nextFrame();
        }
    };
    // n becomes 1 inside startTask() and 2 in the next frame; a resumption after stop() would make
    // it 3.
    auto ref = host.startTask(body());
    engine.step(0.001);
    EXPECT_TRUE(ref.running());
    ref.stop();
    EXPECT_FALSE(ref.running());
    engine.step(0.001);
    EXPECT_EQ(n, 2);
}

TEST_F(TaskTest, AwaitedChildTaskRunsInlineAndPassesItsExceptionUp) {
    auto child = [&](int v) -> engine::Task {
        host.note("child" + std::to_string(v));
        co_await engine::nextFrame();
        if (v == 2) throw std::runtime_error("child failed");
        host.note("child done");
    };
    auto body = [&]() -> engine::Task {
        co_await child(1);
        host.note("after 1");
        try {
            // The child throws only after its own wait, a frame later, yet the exception surfaces
            // at this co_await and the handler can catch it.
            co_await child(2);
        } catch (const std::exception& e) {
            host.note(e.what());
        }
    };
    host.startTask(body());
    EXPECT_THAT(take(), ElementsAre("child1"));
    // A single resumption finishes the first child, continues the parent and runs the second child
    // up to its wait, with no extra frame between them.
    engine.step(0.001);
    EXPECT_THAT(take(), ElementsAre("child done", "after 1", "child2", "late"));
    engine.step(0.001);
    EXPECT_THAT(take(), ElementsAre("child failed", "late"));
    EXPECT_EQ(host.runningTasks(), 0u);
}

TEST_F(TaskTest, ExceptionEscapingATaskIsReportedWithItsOrigin) {
    auto body = [&]() -> engine::Task {
        // Waiting first makes the throw happen inside the engine's step instead of inside
        // startTask().
        co_await engine::nextFrame();
        throw std::runtime_error("task blew up");
    };
    host.startTask(body());
    engine.step(0.001);
    engine.step(0.001);  // the loop goes on
    ASSERT_EQ(log.count(engine::LogKind::Exception), 1u);
    EXPECT_EQ(log.entries()[0].text, "task blew up");
    EXPECT_EQ(log.entries()[0].stack, "Host.task on 'host'");
    EXPECT_EQ(host.runningTasks(), 0u);
}

TEST_F(TaskTest, InvokeRunsOnceAfterItsDelayAndCancelStopsEveryPendingRunOfAName) {
    std::vector<std::string> ran;
    host.invoke("a", 0.3, [&] { ran.push_back("a1"); });
    host.invoke("a", 0.5, [&] { ran.push_back("a2"); });
    host.invoke("b", 0.3, [&] { ran.push_back("b"); });
    engine.step(0.2);
    EXPECT_TRUE(ran.empty());
    EXPECT_TRUE(host.isInvoking("a"));
    // At 0.3 both "a1" and "b" are due, while "a2" waits for 0.5 and is what cancelInvoke()
    // removes.
    engine.step(0.1);
    EXPECT_THAT(ran, ElementsAre("a1", "b"));
    host.cancelInvoke("a");
    EXPECT_FALSE(host.isInvoking("a"));
    engine.step(1.0);
    EXPECT_THAT(ran, ElementsAre("a1", "b"));
}

TEST_F(TaskTest, RepeatingInvokeCanCancelItselfAndDiesWithItsComponent) {
    int n = 0;
    host.invoke(
        "r", 0.1,
        [&] {
            // Cancels the entry whose callback is running at this moment; without it the ten steps
            // would give ten runs.
            if (++n == 3) host.cancelInvoke("r");
        },
        0.1);
    for (int i = 0; i < 10; ++i) engine.step(0.1);
    EXPECT_EQ(n, 3);
    int m = 0;
    host.invoke(
        "s", 0.1, [&] { ++m; }, 0.1);
    engine.step(0.1);
    // One run has happened by now; five more would follow if the repeat outlived the component.
    host.destroy();
    for (int i = 0; i < 5; ++i) engine.step(0.1);
    EXPECT_EQ(m, 1);
}

TEST_F(TaskTest, ManyTasksFinishInOneFrame) {
    int done = 0;
    auto body = [&]() -> engine::Task {
        co_await engine::nextFrame();
        ++done;
    };
    for (int i = 0; i < 1000; ++i) host.startTask(body());
    EXPECT_EQ(host.runningTasks(), 1000u);
    // All thousand tasks end within the same frame, so removing a finished one must not make the
    // engine skip another.
    engine.step(0.001);
    EXPECT_EQ(done, 1000);
    EXPECT_EQ(host.runningTasks(), 0u);
}
