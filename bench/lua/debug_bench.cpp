// What an attached debugger costs the game: the packet codec from scripts and C++ calling
// script functions, with an editor attached (no breakpoint) against none, and with a breakpoint
// set in another script (the line hook runs, the JIT stands aside) against none.
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>

#include "bench/support/pairs.h"
#include "engine/core/log.h"
#include "engine/lua/bind.h"
#include "engine/lua/debug_hooks.h"
#include "engine/lua/state.h"
#include "src/net/wrap_net.h"

namespace {

constexpr int kPackets = 200'000;
constexpr int kCalls = 1'000'000;

constexpr const char* kScript = R"(
    local ByteArray = Korvane.socket.ByteArray
    local TEXT = "0123456789abcdef"
    function codec(n)
      local a, sum = ByteArray.New(), 0
      for i = 1, n do
        a:init()
        a:writeShort(1001)
        a:writeInt(i)
        a:writeString(TEXT)
        a:writeNumber(9876543210)
        a:writeBoolean(true)
        sum = sum + #a:getSendBytes()
      end
      return sum
    end
    function target(a, b)
      return a + b
    end
)";

struct Quiet : engine::lua::DebugHooks::Host {
    void stopped(const engine::lua::StopEvent&) override {}
    void logpoint(const std::string&) override {}
};

engine::lua::State& benchState() {
    static engine::lua::State* state = [] {
        auto* s = new engine::lua::State();
        Korvane::bindNetwork(s->L());
        s->doString(kScript, "@bench/debug.lua");
        return s;
    }();
    return *state;
}

// The state with an editor attached for as long as it lives, and a breakpoint elsewhere when
// asked for.
struct Attached {
    Quiet host;
    engine::lua::DebugHooks hooks{host};
    explicit Attached(bool breakpoint) {
        hooks.attach(benchState().L());
        if (!breakpoint) return;
        engine::lua::LineBreakpoint b;
        b.line = 3;
        hooks.setBreakpoints("game/elsewhere.lua", {b});
    }
};

double codec() {
    auto f = benchState().function("codec");
    return bench_support::timed([&] { f.call({kPackets}); });
}

double calls() {
    auto f = benchState().function("target");
    return bench_support::timed([&] {
        for (int i = 0; i < kCalls; ++i) f.invoke(i, 0.5);
    });
}

void pair(benchmark::State& st, const char* what, bench_support::Sense sense, double limit,
          bool breakpoint, double (*run)()) {
    auto& row = bench_support::goalRow(what, sense, limit);
    bench_support::runPairs(
        st, row,
        [&] {
            Attached a(breakpoint);
            return run();
        },
        [&] { return run(); });
}

void codecAttached(benchmark::State& st) {
    pair(st, "script codec, debugger attached without breakpoints vs detached",
         bench_support::Sense::AtMost, 1.05, false, codec);
}
void callsAttached(benchmark::State& st) {
    pair(st, "C++ calls a script function, debugger attached without breakpoints vs detached",
         bench_support::Sense::AtMost, 1.05, false, calls);
}
void codecBreakpoint(benchmark::State& st) {
    pair(st, "script codec, a breakpoint in another script vs detached", bench_support::Sense::None,
         0, true, codec);
}
void callsBreakpoint(benchmark::State& st) {
    pair(st, "C++ calls a script function, a breakpoint in another script vs detached",
         bench_support::Sense::None, 0, true, calls);
}

#define DEBUG_PAIRS(f) BENCHMARK(f)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(9)
DEBUG_PAIRS(codecAttached);
DEBUG_PAIRS(callsAttached);
DEBUG_PAIRS(codecBreakpoint);
DEBUG_PAIRS(callsBreakpoint);

}  // namespace

int main(int argc, char** argv) {
    engine::messageLog::setStderrSink(false);
    // The state opens before any debugger exists, as the player's may.
    benchState();
    return bench_support::pairsMain(argc, argv);
}
