// End to end from a script: 1,000,000 frames of a 20-byte body from a loopback server through
// the receive thread, the queue and the packet pump (handlerRecivePack called in a loop from
// Lua) to a Lua listener; beside it a pure-Lua LuaSocket client (blocking receive(2) then
// receive(n)) reading the same stream under the same LuaJIT, in a state of its own in this
// process, so that neither side has an interpreter or a process the other lacks.
#include <fstream>
#include <sstream>

#include "bench/net/script_bench.h"
#include "bench/support/pairs.h"

namespace net_script_bench {
namespace {

constexpr std::size_t kFrames = 1'000'000;
constexpr std::size_t kBody = 20;

constexpr const char* kReceiveScript = R"(
    local SocketNative = Korvane.socket.SocketNative
    function bench_receive(port, frames, batch)
      local s = SocketNative.New()
      s.maxBachNum = batch
      local got, bytes, up = 0, 0, false
      s:setStatusListener(function(status) up = up or status == 1 end)
      s:setRecivePackListener(function(b)
        got = got + 1
        bytes = bytes + #b
      end)
      s:connect("127.0.0.1", port)
      local deadline, pumps = os.time() + 60, 0
      while got < frames do
        s:handlerRecivePack()
        pumps = pumps + 1
        if pumps % 65536 == 0 and os.time() > deadline then break end
      end
      s:close()
      return up and got == frames and bytes == frames * 20
    end
)";

double shellSide(int batch) {
    auto& s = scriptState();
    static bool loaded = false;
    if (!loaded) {
        s.doString(kReceiveScript);
        loaded = true;
    }
    auto f = s.function("bench_receive");
    FloodServer server(kFrames, kBody);
    std::vector<engine::lua::Value> r;
    double secs = bench_support::timed([&] { r = f.call({server.port(), int(kFrames), batch}); });
    if (r.empty() || !r[0].asBool())
        throw std::runtime_error("the shell's stream was mangled or cut short");
    return secs;
}

engine::lua::State& luaSocketState() {
    static engine::lua::State* state = [] {
        auto* s = new engine::lua::State();
        std::ifstream in(AMBREL_BENCH_LUASOCKET_CLIENT);
        std::stringstream code;
        code << in.rdbuf();
        s->doString(code.str(), "@luasocket_client.lua");
        return s;
    }();
    return *state;
}

double luaSocketSide() {
    auto f = luaSocketState().function("luasocket_client");
    FloodServer server(kFrames, kBody);
    std::vector<engine::lua::Value> r;
    double secs = bench_support::timed([&] { r = f.call({server.port(), int(kFrames)}); });
    if (r.size() < 2 || std::size_t(r[0].asInt()) != kFrames ||
        std::size_t(r[1].asInt()) != kFrames * kBody)
        throw std::runtime_error("LuaSocket's stream was mangled or cut short");
    return secs;
}

void ReceiveVsLuaSocket(benchmark::State& st) {
    const int batch = int(st.range(0));
    auto& row = bench_support::goalRow(
        "receive, maxBachNum " + std::to_string(batch) + ", frames/s vs LuaSocket on LuaJIT",
        bench_support::Sense::AtLeast, 1.5, 1.2);
    bench_support::runPairs(
        st, row, [&] { return shellSide(batch); }, [] { return luaSocketSide(); });
    st.SetItemsProcessed(st.iterations() * std::int64_t(kFrames));
}
BENCHMARK(ReceiveVsLuaSocket)
    ->Arg(30)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(11);

}  // namespace
}  // namespace net_script_bench

namespace net_script_bench {
namespace {

// The shell's side alone, without a goal: for a profiler to look at.
void ReceiveShellOnly(benchmark::State& st) {
    for (auto _ : st) st.SetIterationTime(shellSide(int(st.range(0))));
    st.SetItemsProcessed(st.iterations() * std::int64_t(kFrames));
}
BENCHMARK(ReceiveShellOnly)->Arg(30)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace
}  // namespace net_script_bench
