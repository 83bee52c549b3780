// The binding's cost against hand-written Lua C code, side by side in one run:
//  - a script calling a bound instance method taking one integer, 10 M times, against a
//    lua_CFunction doing luaL_checkudata + luaL_checkinteger (goal: at most 1.3x);
//  - C++ calling a global script function with (integer, float) through ScriptFunction, against
//    lua_rawgeti of a cached reference + lua_pcall (goal: at most 1.5x for the typed form).
// Peers drift together on a shared machine only when they alternate, so run it as
//   bench_lua --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true
//             --benchmark_report_aggregates_only=true
// and compare medians; bench/lua/callgrind.sh gives the same ratios in instructions.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "engine/core/log.h"
#include "engine/lua/bind.h"
#include "engine/lua/state.h"

namespace {

constexpr int kCalls = 10'000'000;

// The bound class has properties too, so its lookups go through the same path a shell class's do.
class Counter {
  public:
    void add(int n) { sum_ += n; }
    std::int64_t sum() const { return sum_; }
    int limit = 0;

  private:
    std::int64_t sum_ = 0;
};

struct RawCounter {
    std::int64_t sum = 0;
};

int rawNew(lua_State* L) {
    new (lua_newuserdata(L, sizeof(RawCounter))) RawCounter{};
    luaL_getmetatable(L, "RawCounter");
    lua_setmetatable(L, -2);
    return 1;
}

int rawAdd(lua_State* L) {
    auto* c = static_cast<RawCounter*>(luaL_checkudata(L, 1, "RawCounter"));
    c->sum += luaL_checkinteger(L, 2);
    return 0;
}

engine::lua::State& freshState() {
    engine::messageLog::setStderrSink(false);
    static engine::lua::State* state = [] {
        auto* s = new engine::lua::State();
        lua_State* L = s->L();
        engine::lua::Class<Counter>(L, "Bench.Counter")
            .ctor<>()
            .method("add", &Counter::add)
            .property("sum", &Counter::sum)
            .property("limit", &Counter::limit);
        luaL_newmetatable(L, "RawCounter");
        lua_newtable(L);
        lua_pushcfunction(L, &rawAdd);
        lua_setfield(L, -2, "add");
        lua_setfield(L, -2, "__index");
        lua_pop(L, 1);
        lua_register(L, "NewRawCounter", &rawNew);
        s->doString(R"(
            function boundLoop(n) local c = Bench.Counter.New() for i = 1, n do c:add(i) end return c.sum end
            function rawLoop(n) local c = NewRawCounter() for i = 1, n do c:add(i) end end
            acc = 0
            function target(i, x) acc = acc + i * x end)");
        return s;
    }();
    return *state;
}

void scriptCallsBoundMethod(benchmark::State& st) {
    auto& s = freshState();
    auto loop = s.function("boundLoop");
    for (auto _ : st) loop.call({kCalls});
    st.SetItemsProcessed(st.iterations() * kCalls);
}
BENCHMARK(scriptCallsBoundMethod)->Unit(benchmark::kMillisecond);

void scriptCallsHandWrittenCFunction(benchmark::State& st) {
    auto& s = freshState();
    auto loop = s.function("rawLoop");
    for (auto _ : st) loop.call({kCalls});
    st.SetItemsProcessed(st.iterations() * kCalls);
}
BENCHMARK(scriptCallsHandWrittenCFunction)->Unit(benchmark::kMillisecond);

constexpr int kCppCalls = 1'000'000;

void cppCallsScriptFunctionWithValues(benchmark::State& st) {
    auto& s = freshState();
    auto f = s.function("target");
    for (auto _ : st)
        for (int i = 0; i < kCppCalls; ++i) f.call({i, 0.5});
    st.SetItemsProcessed(st.iterations() * kCppCalls);
}
BENCHMARK(cppCallsScriptFunctionWithValues)->Unit(benchmark::kMillisecond);

void cppCallsScriptFunctionTyped(benchmark::State& st) {
    auto& s = freshState();
    auto f = s.function("target");
    for (auto _ : st)
        for (int i = 0; i < kCppCalls; ++i) f.invoke(i, 0.5);
    st.SetItemsProcessed(st.iterations() * kCppCalls);
}
BENCHMARK(cppCallsScriptFunctionTyped)->Unit(benchmark::kMillisecond);

void cppCallsRawRefAndPcall(benchmark::State& st) {
    auto& s = freshState();
    lua_State* L = s.L();
    lua_getglobal(L, "target");
    int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    for (auto _ : st)
        for (int i = 0; i < kCppCalls; ++i) {
            lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
            lua_pushinteger(L, i);
            lua_pushnumber(L, 0.5);
            if (lua_pcall(L, 2, 0, 0) != 0) lua_pop(L, 1);
        }
    luaL_unref(L, LUA_REGISTRYINDEX, ref);
    st.SetItemsProcessed(st.iterations() * kCppCalls);
}
BENCHMARK(cppCallsRawRefAndPcall)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
