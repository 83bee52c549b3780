// End to end: 1,000,000 frames of a 20-byte body from a loopback server, through the receive
// thread, the shared queue and the packet pump to a listener; beside it a plain blocking client
// that reads the same stream with recv(2) then recv(n), as a script client on a bare socket would.
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>

#include "bench/support/flood_server.h"
#include "engine/core/log.h"
#include "src/net/socket_native.h"

namespace {

using Korvane::socket::Bytes;
using Korvane::socket::SocketNative;

constexpr std::size_t kFrames = 1000000;
constexpr std::size_t kBody = 20;

using bench_support::FloodServer;

void BM_SocketNativePump(benchmark::State& state) {
    engine::messageLog::setStderrSink(false);
    for (auto _ : state) {
        // Starting the server and setting up the client stay out of the measurement, while
        // connecting is part of it, as in the blocking client below.
        state.PauseTiming();
        FloodServer server(kFrames, kBody);
        SocketNative s;
        s.maxBachNum = int(state.range(0));
        std::size_t got = 0, bytes = 0;
        // The counters are plain variables that the pump loop also reads, so this listener has to
        // run on the looping thread, from within handlerRecivePack.
        s.setRecivePackListener([&](Bytes b) {
            ++got;
            bytes += b.size();
        });
        bool up = false;
        // The latest status wins: any value other than 1 turns up false again.
        s.setStatusListener([&](int st) { up = st == 1; });
        state.ResumeTiming();
        s.connect("127.0.0.1", server.port());
        // Bounds the polling loop, so a stalled stream ends in the error below instead of hanging
        // the run.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (got < kFrames && std::chrono::steady_clock::now() < deadline) s.handlerRecivePack();
        state.PauseTiming();
        // The byte total catches a stream that ended early as well as bodies of a wrong total
        // length: 1,000,000 frames of 20 bytes must give 20,000,000.
        if (!up || bytes != kFrames * kBody) state.SkipWithError("stream mangled");
        // s was declared before the counters and is destroyed after them, so it is closed here
        // while everything its listeners captured still exists.
        s.close();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(std::int64_t(state.iterations() * kFrames));
    engine::messageLog::setStderrSink(true);
}
BENCHMARK(BM_SocketNativePump)
    ->Arg(30)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

// Loops because recv may return fewer bytes than asked for. A closed connection (0) and an error
// (-1) both give false; n = 0 succeeds without a call.
bool readExactly(int fd, std::uint8_t* p, std::size_t n) {
    while (n > 0) {
        long r = ::recv(fd, p, n, 0);
        if (r <= 0) return false;
        p += r;
        n -= std::size_t(r);
    }
    return true;
}

void BM_BlockingRecvClient(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        FloodServer server(kFrames, kBody);
        state.ResumeTiming();
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(std::uint16_t(server.port()));
        if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            state.SkipWithError("connect failed");
            break;
        }
        std::size_t got = 0;
        std::uint8_t head[2];
        // The count is tested first, so no further recv is tried after the last frame.
        while (got < kFrames && readExactly(fd, head, 2)) {
            // The length comes low byte first: 20, 0 gives 20, and 44, 1 would give 44 + 256 =
            // 300.
            Bytes body(std::size_t(head[0] | head[1] << 8));
            if (!readExactly(fd, body.data(), body.size())) break;
            benchmark::DoNotOptimize(body.data());
            ++got;
        }
        ::close(fd);
        if (got != kFrames) state.SkipWithError("stream cut short");
    }
    state.SetItemsProcessed(std::int64_t(state.iterations() * kFrames));
}
BENCHMARK(BM_BlockingRecvClient)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
