// The binding's cost against hand-written Lua C code, side by side in one run:
//  - a script calling a bound instance method taking one integer, 10 M times, against a
//    lua_CFunction doing luaL_checkudata + luaL_checkinteger (goal: at most 1.3x);
//  - C++ calling a global script function with (integer, float), against lua_rawgeti of a
//    cached reference + lua_pcall: typed through ScriptFunction::invoke (at most 1.5x), with a
//    list of values through ScriptFunction::call (at most 1.3x), and by name through the script
//    host's LuaManager::CallFunction, the road of the boot driver, the SDK bridge and the
//    loader callbacks (at most 1.3x).
// Beside the ratios, the heap allocations per call of each road with scalar arguments (goal: none),
// counted by this program's operator new.
// By default only the pairs run: each times one side and its peer back to back, the order
// alternating, and the goal rows come from their ratios. The single sides stay for
// bench/lua/callgrind.sh, which gives the same ratios in instructions.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "bench/support/pairs.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/lua/bind.h"
#include "engine/lua/state.h"
#include "src/script/lua_manager.h"

// Every allocation of the program, counted (the allocation rows read it around their calls).
// Not inlined: the compiler would otherwise see new paired with free.
std::atomic<std::uint64_t> gAllocations{0};

[[gnu::noinline]] void* operator new(std::size_t n) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept {
    std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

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

// The script host as the shell runs it, without a game package: its state and bindings, the
// same target function.
Ambrel::LuaManager& scriptHost() {
    static Ambrel::LuaManager* host = [] {
        engine::messageLog::setStderrSink(false);
        static engine::ManualClock clock;
        static engine::Engine e(&clock);
        Ambrel::LuaManager::setBindingTable([](lua_State*) {});
        auto& m = e.createObject("Driver").addComponent<Ambrel::LuaManager>();
        m.LuaDoString("acc = 0 function target(i, x) acc = acc + i * x end");
        return &m;
    }();
    return *host;
}

void cppCallsFunctionByName(benchmark::State& st) {
    auto& host = scriptHost();
    for (auto _ : st)
        for (int i = 0; i < kCppCalls; ++i) {
            const engine::lua::Value args[] = {i, 0.5};
            host.CallFunction("target", args);
        }
    st.SetItemsProcessed(st.iterations() * kCppCalls);
}
BENCHMARK(cppCallsFunctionByName)->Unit(benchmark::kMillisecond);

// --- pairs

double rawRefAndPcall(lua_State* L, int calls) {
    lua_getglobal(L, "target");
    const int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    double s = bench_support::timed([&] {
        for (int i = 0; i < calls; ++i) {
            lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
            lua_pushinteger(L, i);
            lua_pushnumber(L, 0.5);
            if (lua_pcall(L, 2, 0, 0) != 0) lua_pop(L, 1);
        }
    });
    luaL_unref(L, LUA_REGISTRYINDEX, ref);
    return s;
}

void pairCalls(benchmark::State& st, const char* what, double limit, lua_State* L,
               const std::function<void(int)>& ours) {
    auto& row = bench_support::goalRow(what, bench_support::Sense::AtMost, limit);
    bench_support::runPairs(
        st, row, [&] { return bench_support::timed([&] { ours(kCppCalls); }); },
        [&] { return rawRefAndPcall(L, kCppCalls); });
    st.SetItemsProcessed(st.iterations() * kCppCalls);
}

void pairBoundMethod(benchmark::State& st) {
    auto& s = freshState();
    auto bound = s.function("boundLoop");
    auto raw = s.function("rawLoop");
    auto& row = bench_support::goalRow("script calls a bound method vs a hand-written C function",
                                       bench_support::Sense::AtMost, 1.3);
    bench_support::runPairs(
        st, row, [&] { return bench_support::timed([&] { bound.call({kCalls}); }); },
        [&] { return bench_support::timed([&] { raw.call({kCalls}); }); });
    st.SetItemsProcessed(st.iterations() * kCalls);
}

void pairTyped(benchmark::State& st) {
    auto& s = freshState();
    auto f = s.function("target");
    pairCalls(st, "C++ calls a script function, typed invoke, vs raw ref + pcall", 1.5, s.L(),
              [&](int n) {
                  for (int i = 0; i < n; ++i) f.invoke(i, 0.5);
              });
}

void pairValues(benchmark::State& st) {
    auto& s = freshState();
    auto f = s.function("target");
    pairCalls(st, "C++ calls a script function, a list of values, vs raw ref + pcall", 1.3, s.L(),
              [&](int n) {
                  for (int i = 0; i < n; ++i) f.call({i, 0.5});
              });
}

void pairByName(benchmark::State& st) {
    auto& host = scriptHost();
    pairCalls(st, "LuaManager.CallFunction by name vs raw ref + pcall", 1.3, host.lua->L(),
              [&](int n) {
                  for (int i = 0; i < n; ++i) {
                      const engine::lua::Value args[] = {i, 0.5};
                      host.CallFunction("target", args);
                  }
              });
}

// Allocations per call, over many calls after a warm-up (the first call of a name makes its
// entry).
void allocationsPerCall(benchmark::State& st, const char* what,
                        const std::function<void(int)>& calls) {
    auto& row = bench_support::goalRow(what, bench_support::Sense::AtMost, 0);
    row.unit = " allocs";
    constexpr int n = 100'000;
    for (auto _ : st) {
        calls(10);
        const auto before = gAllocations.load(std::memory_order_relaxed);
        calls(n);
        row.ratios.push_back(double(gAllocations.load(std::memory_order_relaxed) - before) / n);
    }
}

void pairAllocationsTyped(benchmark::State& st) {
    auto f = freshState().function("target");
    allocationsPerCall(st, "heap allocations per call, typed invoke", [&](int n) {
        for (int i = 0; i < n; ++i) f.invoke(i, 0.5);
    });
}
void pairAllocationsValues(benchmark::State& st) {
    auto f = freshState().function("target");
    allocationsPerCall(st, "heap allocations per call, a list of values", [&](int n) {
        for (int i = 0; i < n; ++i) f.call({i, 0.5});
    });
}
void pairAllocationsByName(benchmark::State& st) {
    auto& host = scriptHost();
    allocationsPerCall(st, "heap allocations per call, CallFunction by name", [&](int n) {
        for (int i = 0; i < n; ++i) {
            const engine::lua::Value args[] = {i, 0.5};
            host.CallFunction("target", args);
        }
    });
}

#define LUA_PAIRS(f) BENCHMARK(f)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(9)
LUA_PAIRS(pairBoundMethod);
LUA_PAIRS(pairTyped);
LUA_PAIRS(pairValues);
LUA_PAIRS(pairByName);
BENCHMARK(pairAllocationsTyped)->Iterations(1);
BENCHMARK(pairAllocationsValues)->Iterations(1);
BENCHMARK(pairAllocationsByName)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    // The pairs by default; a filter on the command line (callgrind.sh's) wins.
    return bench_support::pairsMain(argc, argv, {"--benchmark_filter=^pair"});
}
