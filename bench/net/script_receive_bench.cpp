// End to end from a script: 100,000 and 1,000,000 frames of a 20-byte body from a loopback server
// through the receive thread, the queue and the packet pump (handlerRecivePack called in a loop
// from Lua) to a Lua listener; beside it a pure-Lua LuaSocket client (blocking receive(2) then
// receive(n)) reading the same stream under the same LuaJIT, in a state of its own in this
// process, so that neither side has an interpreter or a process the other lacks.
#include <fstream>
#include <sstream>

#include "bench/net/script_bench.h"
#include "bench/support/pairs.h"

namespace net_script_bench {
namespace {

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

double shellSide(std::size_t frames, int batch) {
    auto& s = scriptState();
    static bool loaded = false;
    if (!loaded) {
        s.doString(kReceiveScript);
        loaded = true;
    }
    auto f = s.function("bench_receive");
    FloodServer server(frames, kBody);
    std::vector<engine::lua::Value> r;
    double secs = bench_support::timed([&] { r = f.call({server.port(), int(frames), batch}); });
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

double luaSocketSide(std::size_t frames) {
    auto f = luaSocketState().function("luasocket_client");
    FloodServer server(frames, kBody);
    std::vector<engine::lua::Value> r;
    double secs = bench_support::timed([&] { r = f.call({server.port(), int(frames)}); });
    if (r.size() < 2 || std::size_t(r[0].asInt()) != frames ||
        std::size_t(r[1].asInt()) != frames * kBody)
        throw std::runtime_error("LuaSocket's stream was mangled or cut short");
    return secs;
}

// At the default maxBachNum the goal rows (at least 3x LuaSocket's rate); at 1000 beside them.
void ReceiveVsLuaSocket(benchmark::State& st) {
    const auto frames = std::size_t(st.range(0));
    const int batch = int(st.range(1));
    const bool goal = batch == 30;
    auto& row = bench_support::goalRow(
        "receive " + std::to_string(frames) + " frames, maxBachNum " + std::to_string(batch) +
            (goal ? ", rate vs LuaSocket on LuaJIT" : ", time vs LuaSocket on LuaJIT"),
        goal ? bench_support::Sense::AtLeast : bench_support::Sense::None, goal ? 3.0 : 0);
    bench_support::runPairs(
        st, row, [&] { return shellSide(frames, batch); }, [&] { return luaSocketSide(frames); });
    st.SetItemsProcessed(st.iterations() * std::int64_t(frames));
}
BENCHMARK(ReceiveVsLuaSocket)
    ->Args({100'000, 30})
    ->Args({1'000'000, 30})
    ->Args({1'000'000, 1000})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(11);

}  // namespace
}  // namespace net_script_bench

namespace net_script_bench {
namespace {

// The shell's side alone, without a goal: for a profiler to look at.
void ReceiveShellOnly(benchmark::State& st) {
    constexpr std::size_t frames = 1'000'000;
    for (auto _ : st) st.SetIterationTime(shellSide(frames, int(st.range(0))));
    st.SetItemsProcessed(st.iterations() * std::int64_t(frames));
}
BENCHMARK(ReceiveShellOnly)->Arg(30)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace
}  // namespace net_script_bench
