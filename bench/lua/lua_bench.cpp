// The binding's cost against hand-written Lua C code, side by side in one run:
//  - a script calling a bound instance method taking one integer, 10 M times, against a
//    lua_CFunction doing luaL_checkudata + luaL_checkinteger (goal: at most 1.3x);
//  - C++ calling a global script function with (integer, float) through ScriptFunction, against
//    lua_rawgeti of a cached reference + lua_pcall (goal: at most 1.5x for the typed form).
// Peers drift together on a shared machine only when they alternate, so the binary repeats
// them 9 times in random interleaving by default (flags on the command line win) and ends with
// the ratios of their medians; bench/lua/callgrind.sh gives the same ratios in instructions.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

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

// The usual report, then each measured row against its hand-written peer from the medians (the
// only run, without repetitions).
class RatioReporter : public benchmark::BenchmarkReporter {
  public:
    explicit RatioReporter(benchmark::BenchmarkReporter* inner) : inner_(inner) {}
    bool ReportContext(const Context& context) override { return inner_->ReportContext(context); }
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& r : runs) {
            const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            const bool single = r.run_type == Run::RT_Iteration && r.repetitions <= 1;
            if (median || single) times_[r.run_name.function_name] = r.GetAdjustedRealTime();
        }
        inner_->ReportRuns(runs);
    }
    void Finalize() override {
        inner_->Finalize();
        row("scriptCallsBoundMethod", "scriptCallsHandWrittenCFunction", "goal <= 1.3");
        row("cppCallsScriptFunctionTyped", "cppCallsRawRefAndPcall", "goal <= 1.5");
        row("cppCallsScriptFunctionWithValues", "cppCallsRawRefAndPcall", "no goal");
    }

  private:
    void row(const std::string& ours, const std::string& peer, const char* goal) {
        auto a = times_.find(ours);
        auto b = times_.find(peer);
        if (a == times_.end() || b == times_.end() || b->second <= 0) return;
        std::printf("%-34s %.2fx %s (%s)\n", ours.c_str(), a->second / b->second, peer.c_str(),
                    goal);
    }

    std::unique_ptr<benchmark::BenchmarkReporter> inner_;
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
    // Defaults first, so the command line's own flags (parsed later) win.
    std::string repetitions = "--benchmark_repetitions=9";
    std::string interleaving = "--benchmark_enable_random_interleaving=true";
    std::string aggregates = "--benchmark_report_aggregates_only=true";
    std::vector<char*> args(argv, argv + argc);
    args.insert(args.begin() + 1, {repetitions.data(), interleaving.data(), aggregates.data()});
    int count = int(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    RatioReporter reporter(benchmark::CreateDefaultDisplayReporter());
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
