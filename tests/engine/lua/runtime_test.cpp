// The runtime around the state: frame handler lists, script task waits, the frame pump, and the
// engine's classes as scripts see them.
#include <gmock/gmock.h>

#include "engine/core/transform.h"
#include "engine/lua/frame_pump.h"
#include "engine/platform/platform.h"
#include "tests/support/lua_fixture.h"

using namespace lua_test;
using ::testing::HasSubstr;

namespace {

// An empty component for script tasks to run on; a test destroys it to show that its waiting tasks
// end with it.
class Runner : public engine::Component {};
class Extra : public engine::Component {};

class RuntimeTest : public LuaTest {
  protected:
    // host has to stay declared above runner, because runner's initializer calls addComponent on
    // it.
    engine::SceneObject& host = engine.createObject("Driver");
    Runner& runner = host.addComponent<Runner>();

    void SetUp() override {
        // This comes before start(), so that support scripts found in this folder win over the
        // compiled-in copies.
        state.addSearchPath(AMBREL_LUA_SUPPORT_DIR);
        state.start();
        state.setTaskRunner(&runner);
    }
    // Joins the global Lua table `trace` with spaces, so a script has to set that table first. An
    // empty table gives an empty string.
    std::string trace() { return eval("table.concat(trace, ' ')").asString(); }
};

TEST_F(RuntimeTest, HandlersAddedAndRemovedWhileTheListRuns) {
    run(R"(
        trace = {}
        local obj = { tag = "o" }
        local function a(dt) trace[#trace + 1] = "a" .. dt end
        local function c() trace[#trace + 1] = "c" end
        local function late() trace[#trace + 1] = "late" end
        local function b(self, dt)
          trace[#trace + 1] = self.tag .. "b"
          UpdateBeat:Remove(c)                -- not run yet: skipped from now on
          UpdateBeat:Remove(b, self)          -- itself
          UpdateBeat:Add(late)                -- runs from the next run on
        end
        UpdateBeat:Add(a)
        UpdateBeat:Add(b, obj)
        UpdateBeat:Add(c)
        UpdateBeat(1)
        UpdateBeat(2))");
    // The first run gives "a1 ob": b removes c before its turn, and late, added during the run,
    // has to wait. The second run passes 2 and finds a and late in the list, which gives "a2
    // late".
    EXPECT_EQ(trace(), "a1 ob a2 late");
    EXPECT_EQ(eval("UpdateBeat:Count()").asInt(), 2);
    // One failing handler is reported; the others still run.
    run(R"(
        trace = {}
        LateUpdateBeat:Add(function() error("handler failed") end)
        LateUpdateBeat:Add(function() trace[#trace + 1] = "after" end)
        LateUpdateBeat(0))");
    EXPECT_EQ(trace(), "after");
    EXPECT_TRUE(log.contains("handler failed"));
    // The count covers the whole test, so the failure was logged once and the first half raised
    // nothing.
    EXPECT_EQ(log.count(engine::LogKind::Exception), 1u);
}

TEST_F(RuntimeTest, ScriptTaskWaitsFollowTheSteppedClock) {
    run(R"(
        trace = {}
        local function note(s) trace[#trace + 1] = s .. "@" .. engine.Time.frameCount end
        task = coroutine.start(function()
          note("start")
          coroutine.wait(0.5)
          note("half")
          coroutine.step()
          note("step")
          coroutine.waitforfixedupdate()
          note("fixed")
          coroutine.waitforendofframe()
          note("end")
          coroutine.step(2)
          note("two")
        end))");
    // coroutine.start runs the body at once up to its first wait, so "start" is noted before any
    // frame has passed.
    EXPECT_EQ(trace(), "start@0");
    for (int i = 0; i < 4; ++i) engine.step(0.1);  // frames 1..4, 0.4 s
    EXPECT_EQ(trace(), "start@0");
    engine.step(0.1);  // 0.5 s
    EXPECT_EQ(trace(), "start@0 half@5");
    // The clock now reads 0.51 s, between the fixed steps due at 0.50 and 0.52. The task wakes
    // from step() in frame 6 and then waits for a fixed update that this frame does not have.
    engine.step(0.01);  // below a fixed step (0.02): no fixed step in frame 6
    EXPECT_EQ(trace(), "start@0 half@5 step@6");
    engine.step(0.01);  // frame 7 reaches a fixed step
    // Within one engine step the fixed updates come before the end of the frame, so both waits
    // finish in frame 7.
    EXPECT_EQ(trace(), "start@0 half@5 step@6 fixed@7 end@7");
    engine.step(0.01);
    engine.step(0.01);
    // step(2) was called in frame 7, so frame 8 goes by and frame 9 resumes the task.
    EXPECT_EQ(trace(), "start@0 half@5 step@6 fixed@7 end@7 two@9");
    EXPECT_EQ(eval("coroutine.status(task)").asString(), "dead");
}

TEST_F(RuntimeTest, StoppedTasksAndTheirRunnerEndThem) {
    run(R"(
        trace = {}
        a = coroutine.start(function() coroutine.wait(1) trace[#trace + 1] = "a" end)
        b = coroutine.start(function() coroutine.wait(1) trace[#trace + 1] = "b" end)
        coroutine.stop(a))");
    // One step as long as the wait is enough: b wakes, while a was stopped before its time came.
    engine.step(1.0);
    EXPECT_EQ(trace(), "b");

    run("c = coroutine.start(function() coroutine.step() error('task failed') end)");
    engine.step(0.1);
    EXPECT_TRUE(log.contains("task failed"));
    auto entries = log.entries();
    // The newest log entry belongs to the failed task, and the script's traceback is in its stack
    // field.
    EXPECT_THAT(entries.back().stack, HasSubstr("stack traceback:"));

    run("d = coroutine.start(function() coroutine.wait(1) trace[#trace + 1] = 'd' end)");
    // The runner goes while d is still waiting, so even two more seconds do not wake it and the
    // trace stays "b".
    runner.destroy();
    engine.step(2.0);
    EXPECT_EQ(trace(), "b");
    // This chunk runs outside a task, so there is nothing to suspend and the wait raises an error.
    EXPECT_THAT(error("coroutine.wait(1)"), HasSubstr("only inside a script task"));
    EXPECT_THAT(error("coroutine.start(function() coroutine.wait(1) end)"),
                HasSubstr("no component runs script tasks"));
}

TEST_F(RuntimeTest, FramePumpRunsTheListsWithTheirStepTimes) {
    run(R"(
        trace = {}
        UpdateBeat:Add(function(dt) trace[#trace + 1] = string.format("u%.2f", dt) end)
        LateUpdateBeat:Add(function(dt) trace[#trace + 1] = string.format("l%.2f", dt) end)
        FixedUpdateBeat:Add(function(dt) trace[#trace + 1] = string.format("f%.2f", dt) end))");
    auto& pump = host.addComponent<engine::lua::FramePump>();
    pump.attach(state);
    // 0.05 s holds two whole fixed steps and leaves 0.01 over. The fixed handlers run first and
    // get 0.02 as their dt; the update and late update handlers then get the frame's 0.05.
    engine.step(0.05);  // two fixed steps of 0.02
    EXPECT_EQ(trace(), "f0.02 f0.02 u0.05 l0.05");

    // References that C++ handles dropped are given back after the frame.
    { auto r = run("return function() end"); }
    // Destroying r only queues the function's reference. The pump gives it back during the next
    // engine step.
    EXPECT_EQ(state.data()->droppedCount(), 1u);
    engine.step(0.01);
    EXPECT_EQ(state.data()->droppedCount(), 0u);

    pump.stop();
    // stop() empties all three lists, including handlers that the script added itself.
    EXPECT_EQ(eval("UpdateBeat:Count() + LateUpdateBeat:Count() + FixedUpdateBeat:Count()").asInt(),
              0);
    run("trace = {}");
    engine.step(0.05);
    EXPECT_EQ(trace(), "");
    // A pump whose state was closed does nothing, and can be destroyed.
    pump.attach(state);
    // The state closes while the pump is still attached, so both the next step and the pump's own
    // destruction have to cope with a closed state.
    state.close();
    engine.step(0.05);
    pump.destroy();
    engine.step(0.01);
}

TEST_F(RuntimeTest, SceneObjectsThroughTheEngineModule) {
    // AddComponent finds component types by their registered name, which is why "Extra" works
    // below and "NoSuchType" raises an error.
    engine.registry().add<Extra>("Extra");
    auto& child = engine.createObject("Child", &host);
    (void)child;
    // The rename and SetActive(false) come before the return, so the returned values show the
    // changed object. The indices of r follow the order of the return list.
    auto r = run(R"(
        local d = engine.SceneObject.Find("Driver")
        driver = d
        local c = d:AddComponent("Extra")
        local t = d.transform
        local kid = t:GetChild(0)
        local p = kid.localPosition
        p.x = 5                                   -- a copy: the transform is unchanged
        kid.localPosition = engine.Vector3.New(1, 2, 3)
        d.name = "Renamed"
        d:SetActive(false)
        return d.name, d.childCount, d:GetChild(0).name, kid.sceneObject.name, kid.parent == t,
               d:GetComponent("Extra") == c, tostring(c), kid.localPosition.y,
               tostring(kid.localPosition + engine.Vector3.New(1, 1, 1)), d.activeSelf,
               engine.SceneObject.Find("Missing"), engine.Application.platformName)");
    EXPECT_EQ(r[0].asString(), "Renamed");
    EXPECT_EQ(r[1].asInt(), 1);
    EXPECT_EQ(r[2].asString(), "Child");
    EXPECT_EQ(r[3].asString(), "Child");
    EXPECT_TRUE(r[4].asBool());
    EXPECT_TRUE(r[5].asBool());
    EXPECT_EQ(r[6].asString(), "Renamed (Extra)");
    EXPECT_EQ(r[7].asNumber(), 2.0);
    // The position was set to (1, 2, 3); adding (1, 1, 1) gives (2, 3, 4), printed with two
    // decimals.
    EXPECT_EQ(r[8].asString(), "(2.00, 3.00, 4.00)");
    EXPECT_FALSE(r[9].asBool());
    EXPECT_TRUE(r[10].isNil());
    EXPECT_EQ(r[11].asString(), std::string(engine::platformName(engine::platform().identity)));
    // Reading the C++ transform shows that the assignment from the script reached the engine and
    // not just a script-side copy.
    EXPECT_EQ(engine::Transform::of(child).localPosition.z, 3.0f);
    EXPECT_THAT(error("engine.SceneObject.Find('Driver', 1)"),
                HasSubstr("invalid arguments to method: engine.SceneObject.Find"));
    EXPECT_THAT(error("driver:AddComponent('NoSuchType')"), HasSubstr("NoSuchType"));

    run("obj = engine.SceneObject.New('Temp') obj:Destroy()");
    // The metamethod is called by hand because Lua's == does not consult __eq when the operands
    // have different types, as with a userdata and nil.
    EXPECT_TRUE(eval("getmetatable(obj).__eq(obj, nil)").asBool());
}

}  // namespace
