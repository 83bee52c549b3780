/*
 * Checks the order in which the engine calls its components, from attachment to destruction, and
 * how activity, lookup, messages and teardown affect it. Tests attach named recorders, drive the
 * engine by hand with step(seconds) and compare the collected calls. A take() hands over the trace
 * and empties it, so one made midway keeps setup calls out of the next comparison. Enabling and
 * activating call the components at once, whereas pauses, messages and destruction callbacks wait
 * for a step.
 */
#include <gmock/gmock.h>

#include "tests/support/core_fixture.h"

using namespace core_test;
using ::testing::ElementsAre;

// Attaching calls awake and onEnable before recorder() returns; start waits for the step. Each
// phase passes over both components before the next phase begins, so b.start comes ahead of
// a.update.
TEST_F(CoreTest, CreationRunsInsideAttachAndStartBeforeTheFirstFrameStep) {
    auto& o = engine.createObject("o");
    recorder(o, "a");
    EXPECT_THAT(take(), ElementsAre("a.awake", "a.onEnable"));
    recorder(o, "b");
    take();
    engine.step(0.01);  // too short for a fixed step
    EXPECT_THAT(take(),
                ElementsAre("a.start", "b.start", "a.update", "b.update", "a.late", "b.late"));
}

TEST_F(CoreTest, FixedStepsFollowGameTimeAndComeBeforeUpdates) {
    auto& o = engine.createObject("o");
    recorder(o, "a");
    engine.step(0.01);
    take();
    engine.step(0.035);  // 0.045 in all: two fixed steps
    EXPECT_THAT(take(), ElementsAre("a.fixed", "a.fixed", "a.update", "a.late"));
    engine.step(0.015);  // 0.06: the third
    EXPECT_THAT(take(), ElementsAre("a.fixed", "a.update", "a.late"));
    EXPECT_FLOAT_EQ(engine.time().deltaTime, 0.015f);
    EXPECT_NEAR(engine.time().time, 0.06, 1e-9);
}

// A component disabled before its first step keeps its start for the first step in which it is
// enabled. The 0.02 s that passed meanwhile is not made up for: no a.fixed follows the enabling.
TEST_F(CoreTest, DisabledComponentGetsNoFrameStepsButHearsVisibility) {
    auto& o = engine.createObject("o");
    auto& a = recorder(o, "a");
    a.setEnabled(false);
    engine.step(0.02);
    o.setVisible(true);
    o.setVisible(false);
    EXPECT_THAT(take(),
                ElementsAre("a.awake", "a.onEnable", "a.onDisable", "a.visible", "a.invisible"));
    a.setEnabled(true);
    engine.step(0.001);
    EXPECT_THAT(take(), ElementsAre("a.onEnable", "a.start", "a.update", "a.late"));
}

// The child's own active flag is untouched; it goes quiet through its parent. The step in between
// leaves nothing in the trace, not even c.start, which is still owed when the parent returns.
TEST_F(CoreTest, InactiveParentSilencesChildren) {
    auto& parent = engine.createObject("p");
    auto& child = engine.createObject("c", &parent);
    recorder(child, "c");
    take();
    parent.setActive(false);
    EXPECT_FALSE(child.activeInHierarchy());
    engine.step(0.001);
    parent.setActive(true);
    EXPECT_THAT(take(), ElementsAre("c.onDisable", "c.onEnable"));
}

// Both requests are kept in order and delivered at the head of the step, before a.start, so a
// component can hear pause and resume before it has started.
TEST_F(CoreTest, PauseAndResumeReachEveryActiveComponent) {
    auto& o = engine.createObject("o");
    recorder(o, "a");
    take();
    engine.queuePause(true);
    engine.queuePause(false);
    engine.step(0.001);
    EXPECT_THAT(take(), ElementsAre("a.pause", "a.resume", "a.start", "a.update", "a.late"));
}

// The first step gets the starts out of the way. In the second, a runs first and destroys b, so
// neither b nor its child is updated, and their callbacks come after a.late, parent before child.
TEST_F(CoreTest, DestroyDuringAStepIsDeferredAndHandlesReadAbsentAtOnce) {
    auto& a = engine.createObject("a");
    auto& b = engine.createObject("b");
    auto& child = engine.createObject("child", &b);
    auto& ra = recorder(a, "a");
    recorder(b, "b");
    recorder(child, "child");
    // The handles are taken while the targets live. Destroying b must empty the one to its child
    // and the one to its component too, although the objects themselves stay in memory until the
    // step ends.
    engine::Ref<engine::SceneObject> hb(b), hchild(child);
    engine::Ref<engine::Component> hcomp(*b.component(0));
    engine.step(0.001);
    take();
    ra.onUpdate = [&] {
        b.destroy();
        b.destroy();  // twice is harmless
        EXPECT_FALSE(hb);
        EXPECT_FALSE(hchild);
        EXPECT_FALSE(hcomp);
        EXPECT_EQ(hcomp, nullptr);
    };
    engine.step(0.001);
    EXPECT_THAT(take(), ElementsAre("a.update", "a.late", "b.onDisable", "b.onDestroy",
                                    "child.onDisable", "child.onDestroy"));
    EXPECT_EQ(engine.rootCount(), 1u);
    EXPECT_EQ(engine.find("b"), nullptr);
}

// Three overlapping requests are pending when the step runs: the child, the parent's component and
// the parent. Each component still gets one onDisable and one onDestroy, and the parent's come
// first although the child was destroyed first.
TEST_F(CoreTest, DestroyingTheParentOfAnObjectDestroyedEarlierInTheFrameReleasesOnce) {
    auto& p = engine.createObject("p");
    auto& c = engine.createObject("c", &p);
    recorder(c, "c");
    auto& comp = recorder(p, "p");
    take();
    c.destroy();
    comp.destroy();
    p.destroy();
    engine.step(0.001);
    EXPECT_THAT(take(), ElementsAre("p.onDisable", "p.onDestroy", "c.onDisable", "c.onDestroy"));
    EXPECT_EQ(engine.rootCount(), 0u);
}

// Scripts can parent objects 10,000 deep: activation, lookup, the destruction steps and the
// freeing all walk the tree without a stack frame per level (Windows gives its main thread 1 MB).
TEST_F(CoreTest, ATreeDeeperThanAStackReachesIsWalkedByLoops) {
    constexpr int kDepth = 10000;
    engine::SceneObject& top = engine.createObject("n0");
    engine::SceneObject* leaf = &top;
    for (int i = 1; i < kDepth; ++i) leaf = &engine.createObject("n" + std::to_string(i), leaf);
    // Recorders sit only at the two ends, so four trace entries show that a walk covered the
    // 10,000 levels from n0 to n9999.
    recorder(top, "top");
    recorder(*leaf, "leaf");
    take();

    top.setActive(false);
    EXPECT_FALSE(leaf->activeInHierarchy());
    top.setActive(true);
    EXPECT_THAT(take(),
                ElementsAre("top.onDisable", "leaf.onDisable", "top.onEnable", "leaf.onEnable"));
    EXPECT_EQ(engine.find("n" + std::to_string(kDepth - 1)), leaf);

    top.destroy();
    engine.step(0.001);
    EXPECT_THAT(take(),
                ElementsAre("top.onDisable", "top.onDestroy", "leaf.onDisable", "leaf.onDestroy"));
    EXPECT_EQ(engine.rootCount(), 0u);
}

// The object has to outlive the update that destroys it, as the lambda and its component are still
// running. The rest of the frame passes it by: there is no a.late before a.onDisable.
TEST_F(CoreTest, ComponentDestroyingItsOwnObjectInUpdate) {
    auto& o = engine.createObject("o");
    auto& a = recorder(o, "a");
    a.onUpdate = [&] { o.destroy(); };
    engine.step(0.001);
    EXPECT_THAT(take(), ElementsAre("a.awake", "a.onEnable", "a.start", "a.update", "a.onDisable",
                                    "a.onDestroy"));
}

namespace {
// The class name is part of the expected stack text, "Thrower.update on 'host'", so renaming the
// class means changing the test below.
class Thrower : public engine::Component {
  protected:
    void update() override { throw std::runtime_error("boom in update"); }
};
}  // namespace

// The recorder is attached after the thrower on the same object, so its update shows that the
// exception stopped neither the phase nor the object. Two steps give two log entries: a component
// that threw is called again in the next frame.
TEST_F(CoreTest, ThrowingComponentIsReportedAndTheLoopGoesOn) {
    auto& o = engine.createObject("host");
    o.addComponent<Thrower>();
    recorder(o, "after");
    take();
    engine.step(0.001);
    engine.step(0.001);
    EXPECT_EQ(log.count(engine::LogKind::Exception), 2u);
    auto e = log.entries().front();
    EXPECT_EQ(e.text, "boom in update");
    EXPECT_EQ(e.stack, "Thrower.update on 'host'");
    EXPECT_THAT(take(), ElementsAre("after.start", "after.update", "after.late", "after.update",
                                    "after.late"));
}

// Making keep persistent detaches it from root, yet the engine's lookup still reaches it. That
// lookup skips inactive objects, here leaf through its parent mid, unless the second argument is
// true. Putting root under its own descendant leaf would close a loop, so it throws.
TEST_F(CoreTest, FindCoversLoadedAndPersistentObjectsAndSlashPaths) {
    auto& root = engine.createObject("root");
    auto& mid = engine.createObject("mid", &root);
    auto& leaf = engine.createObject("leaf", &mid);
    auto& keep = engine.createObject("keep", &root);
    keep.setPersistent();
    EXPECT_EQ(keep.parent(), nullptr);
    EXPECT_EQ(root.find("mid/leaf"), &leaf);
    EXPECT_EQ(root.find("mid/nothing"), nullptr);
    EXPECT_EQ(engine.find("leaf"), &leaf);
    EXPECT_EQ(engine.find("root/mid/leaf"), &leaf);
    EXPECT_EQ(engine.find("keep"), &keep);
    mid.setActive(false);
    EXPECT_EQ(engine.find("leaf"), nullptr);
    EXPECT_EQ(engine.find("leaf", true), &leaf);
    EXPECT_EQ(root.find("mid/leaf"), &leaf);  // a path below an object sees inactive ones
    EXPECT_THROW(root.setParent(&leaf), std::invalid_argument);
}

TEST_F(CoreTest, MessagesByNameReachTheirObjectOnTheMainThread) {
    struct Listener : engine::Component {
        std::vector<std::string> got;
        bool onMessage(std::string_view method, std::string_view text) override {
            if (method != "callToLumo") return false;
            got.emplace_back(text);
            return true;
        }
    };
    auto& l = engine.createObject("Driver").addComponent<Listener>();
    // The join ensures the message is queued before the check that nothing has arrived, so that
    // check proves delivery waits for the step.
    std::thread([&] { engine.queueMessage("Driver", "callToLumo", "{\"code\":1}"); }).join();
    engine.queueMessage("Nobody", "callToLumo", "x");
    EXPECT_TRUE(l.got.empty());
    engine.step(0.001);
    EXPECT_THAT(l.got, ElementsAre("{\"code\":1}"));
    EXPECT_TRUE(log.contains("missing object 'Nobody'"));
}

// Builds its own engines without the fixture, because a second one cannot be constructed while
// another lives. The trace is declared outside the block since the recorder still writes to it
// while the engine is being destroyed.
TEST(EngineTearDown, RunsDestructionStepsAndAllowsTheNextEngine) {
    testing_support::LogCapture log;
    std::vector<std::string> trace;
    {
        engine::ManualClock clock;
        engine::Engine e(&clock);
        engine::ManualClock other;
        EXPECT_THROW(engine::Engine{&other}, std::logic_error);  // one at a time
        e.createObject("o").addComponent<Recorder>(trace, "a");
    }
    EXPECT_THAT(trace, ElementsAre("a.awake", "a.onEnable", "a.onDisable", "a.onDestroy"));
    engine::ManualClock clock;
    engine::Engine again(&clock);
    EXPECT_EQ(engine::Engine::current(), &again);
}
