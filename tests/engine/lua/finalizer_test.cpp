// Finalizers set through the runtime's roads that raise are reported, and the program goes on.
#include <gmock/gmock.h>

#include "tests/engine/lua/lua_fixture.h"

using namespace lua_test;
using ::testing::HasSubstr;

namespace {

// Makes thousands of short-lived objects by each road that can attach a finalizer, lets half of
// the finalizers raise, and compares the number logged with the number that ran through. The roads
// share one state, so the script sets its globals again on each pass, except CT, which is kept
// once made. A second test checks that a finalizer can still be removed, run and read back.
struct Road {
    const char* name;
    const char* make;  // a Lua expression making one object whose finalizer is `fin`
    bool jitOnly;
};

// newproxy(true) brings its own metatable, while newproxy() has none until one is set. CT() relies
// on the global type that the test's script makes; its __gc looks up fin when it runs, so it finds
// the current one.
const Road kRoads[] = {
    {"newproxy", "(function() local p = newproxy(true) getmetatable(p).__gc = fin return p end)()",
     false},
    {"debug.setmetatable", "debug.setmetatable(newproxy(), { __gc = fin })", false},
    {"ffi.gc", "ffi.gc(ffi.new('int[2]'), fin)", true},
    {"ffi.metatype", "CT()", true},
};

TEST_F(LuaTest, RaisingFinalizersAreReportedAndTheProgramGoesOn) {
    for (const auto& road : kRoads) {
        if (road.jitOnly && !engine::lua::kLuaJit) continue;
        SCOPED_TRACE(road.name);
        log.clear();
        // Enough objects in a compiled loop that the collector runs inside it; every other
        // finalizer raises, the rest count.
        auto r = run(std::string(R"lua(
            local ffi = jit and require("ffi")
            ran = 0
            local i = 0
            function fin()
              i = i + 1
              if i % 2 == 0 then error("finalizer raised") end
              ran = ran + 1
            end
            if ffi and not CT then
              CT = ffi.metatype("struct { int x; }", { __gc = function(o) fin(o) end })
            end
            local sum = 0
            for n = 1, 20000 do
              local o = )lua") +
                     road.make + R"lua(
              sum = sum + n % 7
            end
            collectgarbage()
            collectgarbage()
            return sum, ran)lua");
        // 20000 is 2857 full cycles of 7, each adding 21, and one more 1: 59997 + 1.
        EXPECT_EQ(r[0].asInt(), 59998);  // the loop ran to its end
        const auto ran = r[1].asInt();
        EXPECT_GT(ran, 1000);
        const auto reported = log.count(engine::LogKind::Exception);
        // Odd runs count and even runs raise, so the two differ by at most one: five finalizers
        // give 3 counted and 2 reported.
        EXPECT_NEAR(double(reported), double(ran), 1.0);
        // Stops here if nothing was reported, as the search result below is dereferenced
        // unchecked.
        ASSERT_GT(reported, 0u);
        auto first = log.entries();
        auto it = std::find_if(first.begin(), first.end(),
                               [](auto& e) { return e.kind == engine::LogKind::Exception; });
        EXPECT_THAT(it->text, HasSubstr("error in a finalizer: "));
        EXPECT_THAT(it->text, HasSubstr("finalizer raised"));
        EXPECT_THAT(it->stack, HasSubstr("stack traceback:"));
    }
}

TEST_F(LuaTest, GuardedFinalizersKeepTheirMeaning) {
    if (!engine::lua::kLuaJit) GTEST_SKIP() << "FFI roads only";
    auto r = run(R"lua(
        local ffi = require("ffi")
        local calls = 0
        local function fin() calls = calls + 1 end
        local kept = ffi.gc(ffi.new("int[1]"), fin)
        ffi.gc(kept, nil)                       -- removed again: never runs
        local same = ffi.gc(ffi.new("int[1]"), fin)
        same = nil
        kept = nil
        collectgarbage() collectgarbage()
        local p = newproxy(true)
        getmetatable(p).__gc = fin
        local mt = getmetatable(p)
        p = nil
        collectgarbage() collectgarbage()
        return calls, type(mt.__gc))lua");
    // One call comes from same and one from the proxy; had the removed finalizer of kept run too,
    // this would be 3.
    EXPECT_EQ(r[0].asInt(), 2);
    EXPECT_EQ(r[1].asString(), "function");
}

}  // namespace
