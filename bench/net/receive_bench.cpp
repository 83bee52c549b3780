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
#include <stdexcept>
#include <thread>

#include "engine/core/log.h"
#include "src/net/socket_native.h"

namespace {

using Korvane::socket::Bytes;
using Korvane::socket::SocketNative;

constexpr std::size_t kFrames = 1000000;
constexpr std::size_t kBody = 20;

// Accepts one client and writes the whole stream to it, then waits for the client to go.
class FloodServer {
  public:
    FloodServer() {
        listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (bind(listen_, reinterpret_cast<sockaddr*>(&a), len) != 0 || listen(listen_, 4) != 0 ||
            getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            throw std::runtime_error("cannot listen");
        port_ = ntohs(a.sin_port);
        stream_.resize(kFrames * (2 + kBody));
        for (std::size_t i = 0; i < kFrames; ++i) {
            std::uint8_t* f = stream_.data() + i * (2 + kBody);
            f[0] = kBody;
            f[1] = 0;
            for (std::size_t j = 0; j < kBody; ++j) f[2 + j] = std::uint8_t(i + j);
        }
        thread_ = std::thread([this] {
            int c = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) return;
            std::size_t sent = 0;
            while (sent < stream_.size()) {
                long r = ::send(c, stream_.data() + sent, stream_.size() - sent, MSG_NOSIGNAL);
                if (r <= 0) break;
                sent += std::size_t(r);
            }
            char b;
            while (::recv(c, &b, 1, 0) > 0) {
            }
            ::close(c);
        });
    }
    ~FloodServer() {
        ::shutdown(listen_, SHUT_RDWR);
        if (thread_.joinable()) thread_.join();
        ::close(listen_);
    }
    int port() const { return port_; }

  private:
    int listen_ = -1, port_ = 0;
    Bytes stream_;
    std::thread thread_;
};

void BM_SocketNativePump(benchmark::State& state) {
    engine::messageLog::setStderrSink(false);
    for (auto _ : state) {
        state.PauseTiming();
        FloodServer server;
        SocketNative s;
        s.maxBachNum = int(state.range(0));
        std::size_t got = 0, bytes = 0;
        s.setRecivePackListener([&](Bytes b) {
            ++got;
            bytes += b.size();
        });
        bool up = false;
        s.setStatusListener([&](int st) { up = st == 1; });
        state.ResumeTiming();
        s.connect("127.0.0.1", server.port());
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (got < kFrames && std::chrono::steady_clock::now() < deadline) s.handlerRecivePack();
        state.PauseTiming();
        if (!up || bytes != kFrames * kBody) state.SkipWithError("stream mangled");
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
        FloodServer server;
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
        while (got < kFrames && readExactly(fd, head, 2)) {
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
