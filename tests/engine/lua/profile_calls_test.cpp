// What the script runtime tells the profiler: calls into the scripts by name, callbacks by where
// they were defined, the heap and the collector's cycles.
#include <set>

#include "engine/core/profile/profile.h"
#include "engine/core/profile/trace.h"
#include "engine/lua/gc_watch.h"
#include "engine/lua/script_function.h"
#include "tests/support/lua_fixture.h"

namespace prof = engine::profile;

namespace {

class ProfiledCalls : public lua_test::LuaTest {
  protected:
    void SetUp() override { prof::startTrace(4096); }
    void TearDown() override { prof::stopTrace(); }
    std::multiset<std::string> named(char ph) {
        std::multiset<std::string> out;
        for (const auto& e : prof::traceEvents())
            if (e.ph == ph) out.insert(e.name);
        return out;
    }
};

}  // namespace

TEST_F(ProfiledCalls, CallsAreNamedByNameOrByTheirDefinition) {
    run("function tick(n) return n + 1 end\n"
        "handler = function() end");
    EXPECT_EQ(state.callFunction("tick", {lua_test::Value(1)})->at(0).asNumber(), 2);
    lua_getglobal(L(), "handler");
    auto fn = engine::lua::ScriptFunction::fromStack(L(), -1);
    lua_pop(L(), 1);
    fn.call();
    fn.invoke();
    // Called through the byte array's support script, it is still named after itself.
    const std::uint8_t bytes[] = {1};
    const engine::lua::BytesRun::Item item{bytes, 1};
    engine::lua::BytesRun one{&item, 1, 0};
    fn.callWithEach(one);
    fn.callWithBytes(bytes);
    const auto x = named('X');
    EXPECT_EQ(x.count("tick"), 1u);
    // A chunk run from a string is named as Lua names it: [string "LuaState"].
    EXPECT_EQ(
        x.count("callback [string \"" + std::string(engine::lua::State::kChunkName) + "\"]:2"), 4u)
        << ::testing::PrintToString(x);
}

TEST_F(ProfiledCalls, AScriptErrorStillReachesTheCaller) {
    run("function broken() error('boom') end");
    EXPECT_THROW(state.callFunction("broken"), lua_test::ScriptError);
    EXPECT_EQ(named('X').count("broken"), 1u);
    EXPECT_EQ(eval("1 + 1").asNumber(), 2);  // the stack is whole
}

TEST_F(ProfiledCalls, EveryCollectionCycleIsSeen) {
    const auto before = prof::totals().gcCycles.value();
    engine::lua::watchGc(L());
    engine::lua::watchGc(L());  // one sentinel waits at a time
    run("collectgarbage('collect')");
    run("collectgarbage('collect')");
    EXPECT_EQ(prof::totals().gcCycles.value() - before, 2);
    EXPECT_EQ(named('i').count("GC cycle"), 2u);
    EXPECT_EQ(named('C').count("Lua heap KB"), 2u);
}
