// End to end from a script: 1,000,000 frames of a 20-byte body from a loopback server through
// the receive thread, the queue and the packet pump (handlerRecivePack called in a loop from
// Lua) to a Lua listener; beside it a pure-Lua LuaSocket client (PUC Lua 5.1, blocking
// receive(2) then receive(n)) reading the same stream in a child process.
#include <chrono>
#include <sstream>

#include "bench/net/script_bench.h"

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

void ScriptPump(benchmark::State& st) {
    auto& s = scriptState();
    static bool loaded = false;
    if (!loaded) {
        s.doString(kReceiveScript);
        loaded = true;
    }
    auto f = s.function("bench_receive");
    const int batch = int(st.range(0));
    for (auto _ : st) {
        FloodServer server(kFrames, kBody);
        auto t0 = std::chrono::steady_clock::now();
        auto r = f.call({server.port(), int(kFrames), batch});
        double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (r.empty() || !r[0].asBool()) {
            st.SkipWithError("stream mangled or cut short");
            break;
        }
        st.SetIterationTime(secs);
        record(batch == 30 ? "receive.script" : "receive.script.batch" + std::to_string(batch),
               secs, kFrames);
    }
    st.SetItemsProcessed(st.iterations() * std::int64_t(kFrames));
}
BENCHMARK(ScriptPump)
    ->Arg(30)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

void LuaSocketClient(benchmark::State& st) {
    for (auto _ : st) {
        FloodServer server(kFrames, kBody);
        std::string out;
        try {
            out = runChild({AMBREL_BENCH_LUA51, AMBREL_BENCH_LUASOCKET_CLIENT,
                            std::to_string(server.port()), std::to_string(kFrames)});
        } catch (const std::exception& e) {
            st.SkipWithError(e.what());
            break;
        }
        std::istringstream in(out);
        std::size_t got = 0, bytes = 0;
        double secs = 0;
        in >> got >> bytes >> secs;
        if (got != kFrames || bytes != kFrames * kBody) {
            st.SkipWithError("stream mangled or cut short");
            break;
        }
        st.SetIterationTime(secs);
        record("receive.luasocket", secs, kFrames);
    }
    st.SetItemsProcessed(st.iterations() * std::int64_t(kFrames));
}
BENCHMARK(LuaSocketClient)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace
}  // namespace net_script_bench
