// The script runtime's debug hooks: breakpoints, steps, pauses and error stops, and what a stop
// shows (frames, scopes, values, evaluation) without any editor protocol.
#include <gmock/gmock.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/lua/byte_object.h"
#include "engine/lua/debug_hooks.h"
#include "engine/lua/errors.h"
#include "engine/lua/state.h"

using namespace engine::lua;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Each test runs small Lua chunks in a real interpreter and checks where the debugger halts them
// and what it shows there. A stop reaches the recorder, which notes the top frame's line and then
// hands control to the test's own callback. That callback runs while the script is halted, so
// frames, scopes and evaluation are queried inside it, and a step is requested there too. If it
// returns without resuming, the script simply runs on. Line numbers in the expectations count from
// the first line of each Lua string, so editing a script shifts them.
constexpr const char* kChunk = "@game/t.lua";

struct Recorder : DebugHooks::Host {
    // Set by a test to inspect or steer the stop. When empty, the stop is only recorded and the
    // script goes on.
    std::function<void(DebugHooks&, const StopEvent&)> onStop;
    // Filled in by the fixture's constructor body. stopped() dereferences it unchecked, so no
    // script may stop before then.
    DebugHooks* hooks = nullptr;
    std::vector<int> lines;
    std::vector<std::string> logs;
    void stopped(const StopEvent& e) override {
        auto f = hooks->frames();
        // Recorded before the callback runs, so a stop is in the list even if the callback's
        // checks fail. A stop with no frames is noted as -1.
        lines.push_back(f.empty() ? -1 : f[0].line);
        if (onStop) onStop(*hooks, e);
    }
    void logpoint(const std::string& text) override { logs.push_back(text); }
};

// Members are built in this order and destroyed in reverse: the host exists before the hooks that
// refer to it, and the state closes before the hooks go away.
struct DebugHooksTest : ::testing::Test {
    Recorder host;
    DebugHooks hooks{host};
    State state;
    DebugHooksTest() { host.hooks = &hooks; }
    // Every line in the list gets the same condition, hit condition and log text.
    void breakAt(std::vector<int> lines, std::string condition = {}, std::string hits = {},
                 std::string log = {}) {
        std::vector<LineBreakpoint> list;
        for (int l : lines)
            list.push_back(
                {.line = l, .condition = condition, .hitCondition = hits, .logMessage = log});
        // This replaces the file's whole list, so a second call drops the earlier breakpoints and
        // an empty list clears them. The path has no '@': that prefix in kChunk is Lua's mark for
        // a chunk name that is a file name.
        hooks.setBreakpoints("game/t.lua", list);
    }
    // Returns a reference into the vector passed in, so that vector must outlive its use. A
    // temporary lasts only to the end of the full expression, which is enough for reading .value
    // in one check.
    const DebugValue& named(const std::vector<DebugValue>& vs, const std::string& name) {
        for (auto& v : vs)
            if (v.name == name) return v;
        throw std::runtime_error("no " + name);
    }
};

// The tests rely on these lines: 3 and 4 are the body of add, 9 is the call to it, 10 and 11
// follow that call in run.
const char* kScript = R"(local up = "u"
local function add(a, b)
    local sum = a + b
    return sum
end
function run(n)
    local t = {1, 2, x = {y = 3}}
    setmetatable(t, {__index = {}})
    local total = add(n, 1)
    local s = up .. total
    return total, s
end
)";

TEST_F(DebugHooksTest, HookOnlyWhileSomethingNeedsIt) {
    // The state attached itself when it opened.
    EXPECT_EQ(hooks.state(), state.L());
    EXPECT_FALSE(hooks.hookInstalled());
    EXPECT_EQ(lua_gethook(state.L()), nullptr);
    breakAt({3});
    EXPECT_TRUE(hooks.hookInstalled());
    EXPECT_NE(lua_gethook(state.L()), nullptr);
    hooks.setBreakpoints("game/t.lua", {});
    EXPECT_EQ(lua_gethook(state.L()), nullptr);
    // A pause needs the hook even with no breakpoint set. It is spent by the first line reached,
    // after which the hook is gone again.
    hooks.requestPause();
    EXPECT_NE(lua_gethook(state.L()), nullptr);
    state.doString("local x = 1", kChunk);  // the pause stops here and leaves
    EXPECT_THAT(host.lines, ElementsAre(1));
    EXPECT_EQ(lua_gethook(state.L()), nullptr);
}

TEST_F(DebugHooksTest, BreakpointShowsFramesScopesAndValues) {
    state.doString(kScript, kChunk);
    breakAt({4});
    // The checks sit in a callback that might never run, so this flag proves that the stop took
    // place.
    bool seen = false;
    host.onStop = [&](DebugHooks& h, const StopEvent& e) {
        seen = true;
        EXPECT_EQ(e.reason, StopReason::Breakpoint);
        auto frames = h.frames();
        ASSERT_GE(frames.size(), 3u);
        EXPECT_EQ(frames[0].source, "game/t.lua");
        EXPECT_EQ(frames[0].line, 4);
        EXPECT_EQ(frames[1].line, 9);
        EXPECT_EQ(frames[1].name, "function <game/t.lua:6>");  // called by pcall: no name
        // pcall is a C function between run and the chunk that called it.
        EXPECT_TRUE(frames[2].native);
        EXPECT_EQ(frames[2].name, "[C] pcall");

        auto scopes = h.scopes(0);
        ASSERT_EQ(scopes.size(), 3u);
        auto locals = h.variables(scopes[0].reference);
        EXPECT_EQ(named(locals, "a").value, "41");
        EXPECT_EQ(named(locals, "sum").value, "42");

        auto outer = h.variables(h.scopes(1)[0].reference);
        const DebugValue& t = named(outer, "t");
        // The count covers 1, 2 and x. The metatable is listed among the children but not counted.
        EXPECT_EQ(t.value, "table (3)");
        ASSERT_GT(t.reference, 0);
        auto children = h.variables(t.reference);
        EXPECT_EQ(named(children, "[1]").value, "1");
        EXPECT_EQ(named(children, "x").value, "table (1)");
        EXPECT_EQ(named(children, "[metatable]").type, "table");
        EXPECT_EQ(named(h.variables(named(children, "x").reference), "y").value, "3");

        // Upvalues of the frame, and globals.
        auto ups = h.variables(h.scopes(1)[1].reference);
        EXPECT_EQ(named(ups, "up").value, "\"u\"");
        EXPECT_EQ(named(h.variables(scopes[2].reference), "run").type, "function");

        // Evaluation reads the frame's locals, assignments go back into it.
        EXPECT_EQ(h.evaluate(0, "a * b + sum").value, "83");
        h.evaluate(0, "sum = 100");
        EXPECT_EQ(h.setVariable(h.scopes(1)[1].reference, "up", "'v'").value, "\"v\"");
        // A failed evaluation throws to the caller and leaves the halted script able to finish, as
        // the results after the run show.
        EXPECT_THROW(h.evaluate(0, "nope.nope"), std::runtime_error);
        EXPECT_THROW(h.evaluate(0, "this is not lua"), std::runtime_error);
        EXPECT_THROW(h.setVariable(scopes[0].reference, "missing", "1"), std::runtime_error);
    };
    auto r = state.doString("local ok, a, b = pcall(run, 41) return a, b", "@game/caller.lua");
    EXPECT_TRUE(seen);
    // The assignments made during the stop took effect: add returns 100 instead of 42, and run
    // joins 'v' with it to give v100.
    EXPECT_EQ(r[0].asInt(), 100);
    EXPECT_EQ(r[1].asString(), "v100");
}

TEST_F(DebugHooksTest, StepsFollowCallDepth) {
    state.doString(kScript, kChunk);
    struct Case {
        const char* name;
        std::vector<Resume> steps;
        std::vector<int> lines;
    };
    // Stopped at line 9 (the call of add) each time.
    const std::vector<Case> cases = {
        {"over", {Resume::StepOver, Resume::StepOver}, {9, 10, 11}},
        {"in", {Resume::StepIn, Resume::StepIn}, {9, 3, 4}},
        // Back in the caller, the rest of line 9 runs before a line begins.
        {"out", {Resume::StepIn, Resume::StepOut}, {9, 3, 10}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.lines.clear();
        // Set anew for each case, because the first stop clears it.
        breakAt({9});
        std::size_t next = 0;
        host.onStop = [&](DebugHooks& h, const StopEvent&) {
            // With the breakpoint gone after the first stop, the later stops can come only from
            // the steps.
            if (next == 0) h.setBreakpoints("game/t.lua", {});
            // Once the steps are used up, the last stop asks for nothing and the script runs to
            // its end. Two steps therefore give three recorded lines.
            if (next < c.steps.size()) h.resume(c.steps[next++]);
        };
        state.doString("run(1)", "@game/caller.lua");
        EXPECT_EQ(host.lines, c.lines);
        EXPECT_EQ(lua_gethook(state.L()), nullptr);
    }
}

TEST_F(DebugHooksTest, ConditionsHitCountsAndLogpoints) {
    const char* loop = "for i = 1, 10 do\n  local v = i * 2\nend\n";
    struct Case {
        const char* name;
        std::string condition, hits, log;
        std::vector<int> stopsAtI;
        std::vector<std::string> logs;
    };
    const std::vector<Case> cases = {
        {"condition", "i % 4 == 0", "", "", {4, 8}, {}},
        {"nth hit", "", "3", "", {3}, {}},
        {"from the nth", "", ">= 9", "", {9, 10}, {}},
        {"every nth", "", "% 5", "", {5, 10}, {}},
        {"logpoint", "i > 8", "", "i={i} twice={i * 2}", {}, {"i=9 twice=18", "i=10 twice=20"}},
        {"failing condition stops", "i.x", "", "", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.logs.clear();
        // Hit counts must start afresh with each new list: if the ten hits of an earlier case
        // carried over, '>= 9' would stop at every iteration.
        breakAt({2}, c.condition, c.hits, c.log);
        std::vector<int> stops;
        host.onStop = [&](DebugHooks& h, const StopEvent&) {
            stops.push_back(std::stoi(h.evaluate(0, "i").value));
        };
        state.doString(loop, kChunk);
        EXPECT_EQ(stops, c.stopsAtI);
        // The logs are not compared for the condition that fails, so the empty list in that row
        // states nothing.
        if (c.condition != "i.x") {
            EXPECT_EQ(host.logs, c.logs);
        }
    }
}

TEST_F(DebugHooksTest, StopsOnErrorsThatReachTheShell) {
    hooks.setBreakOnErrors(true);
    state.doString("function boom(x)\n  local y = x .. 'z'\n  error('broke ' .. y)\nend\n", kChunk);
    std::vector<std::string> texts;
    host.onStop = [&](DebugHooks& h, const StopEvent& e) {
        EXPECT_EQ(e.reason, StopReason::Error);
        texts.push_back(e.text);
        auto frames = h.frames();
        ASSERT_GE(frames.size(), 2u);
        // The stop comes before the stack unwinds, so error itself is still the top frame and
        // boom's locals can be read one frame below.
        EXPECT_EQ(frames[0].name, "[C] error");
        EXPECT_EQ(frames[1].line, 3);
        EXPECT_EQ(h.evaluate(1, "y").value, "\"az\"");
    };
    EXPECT_THROW(state.callFunction("boom", {Value("a")}), ScriptError);
    // A script's own pcall keeps its error: no stop.
    state.doString("pcall(boom, 'b')", "@game/caller.lua");
    // Still one text after both calls, so the error caught by pcall added none.
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_THAT(texts[0], HasSubstr("broke az"));
}

TEST_F(DebugHooksTest, ScriptHooksLiveBesideBreakpoints) {
    // A script's count hook (the test runner's guard) and the debugger's line hook share the
    // one interpreter hook: neither takes the other's place.
    breakAt({4});
    // The breakpoint is on this chunk's own fourth line, the debug.gethook call, so it is hit
    // while the script's count hook is active.
    state.doString(
        "counted = 0\n"
        "debug.sethook(function(e) counted = counted + 1 end, '', 100)\n"
        "local x = 0 for i = 1, 10000 do x = x + i end\n"
        "local f, mask, count = debug.gethook()\n"
        "debug.sethook()\n"
        "return counted, mask, count, debug.gethook()",
        kChunk);
    auto r = state.doString("return counted", "@game/caller.lua");
    // The loop alone runs at least 10000 instructions, about a hundred calls at one per 100, so
    // the bound leaves wide room.
    EXPECT_GT(r[0].asInt(), 10);
    EXPECT_THAT(host.lines, ElementsAre(4));
    EXPECT_NE(lua_gethook(state.L()), nullptr);  // the breakpoint's part stays
    hooks.setBreakpoints("game/t.lua", {});
    EXPECT_EQ(lua_gethook(state.L()), nullptr);
    // Detached, the state has its own debug.sethook again, with the script's hook in it.
    state.doString("debug.sethook(function() end, '', 1000)", kChunk);
    // No breakpoint is left here, so the hook found afterwards can only be the script's own, with
    // its count of 1000 intact.
    hooks.attach(nullptr);
    EXPECT_NE(lua_gethook(state.L()), nullptr);
    auto mask = state.doString("local f, m, c = debug.gethook() return type(f), c", kChunk);
    EXPECT_EQ(mask[0].asString(), "function");
    EXPECT_EQ(mask[1].asInt(), 1000);
}

TEST_F(DebugHooksTest, BreakpointsInCompiledLoopsAreHit) {
    // The loop runs hot (compiled, under LuaJIT) before the breakpoint is set in it.
    state.doString(
        "function hot(n)\n  local s = 0\n  for i = 1, n do\n    s = s + i\n  end\n"
        "  return s\nend\nhot(100000)",
        kChunk);
    breakAt({4});
    int stops = 0;
    host.onStop = [&](DebugHooks&, const StopEvent&) { ++stops; };
    state.doString("hot(1000)", "@game/caller.lua");
    EXPECT_EQ(stops, 1000);
    // A function of that file called from a compiled loop elsewhere stops too.
    state.doString(
        "function other(n)\n  local s = 0\n  for i = 1, n do s = s + hot(1) end\n"
        "  return s\nend\nother(100000)",
        "@game/other.lua");
    stops = 0;
    breakAt({2});
    state.doString("other(2000)", "@game/caller.lua");
    EXPECT_EQ(stops, 2000);
    if constexpr (kLuaJit) {
        // A step rests the compiler while it lasts.
        auto on = [&] { return state.doString("return jit.status()", "=t")[0].asBool(); };
        EXPECT_TRUE(on());
        host.onStop = [&](DebugHooks& h, const StopEvent&) {
            if (++stops == 1) {
                h.setBreakpoints("game/t.lua", {});
                h.resume(Resume::StepIn);
            } else {
                EXPECT_FALSE(on());
            }
        };
        stops = 0;
        breakAt({2});
        state.doString("hot(3)", "@game/caller.lua");
        EXPECT_EQ(stops, 2);
        EXPECT_TRUE(on());
    }
}

TEST_F(DebugHooksTest, ValuesShowTheirKinds) {
    breakAt({2});
    host.onStop = [&](DebugHooks& h, const StopEvent&) {
        auto vs = h.variables(h.scopes(0)[0].reference);
        EXPECT_EQ(named(vs, "b").value, "engine.Bytes (3 bytes)");
        // Strings are shown quoted and escaped, so the quote and the newline inside appear as \"
        // and \n.
        EXPECT_EQ(named(vs, "s").value, "\"a\\\"b\\n\"");
        EXPECT_EQ(named(vs, "f").value, "function game/t.lua:1");
        EXPECT_EQ(named(vs, "c").value, "[C] function");
        // A local holding nil is still listed, otherwise named() would throw.
        EXPECT_EQ(named(vs, "n").value, "nil");
    };
    state.doString(
        "local b, s, f, c, n = engine.Bytes.New('abc'), 'a\"b\\n', function() end, "
        "print, nil\nlocal z = 1",
        kChunk);
    // Exactly one stop, which also proves that the checks in the callback ran.
    EXPECT_EQ(host.lines.size(), 1u);
}

}  // namespace
