// Downloading a 50 MB file from a local http.server into a file: the blocking request read in
// 1024-byte pieces (as the downloader reads it), side by side with `curl -o` of the same file
// and with a frame-loop fetch into memory. Compare the bytes_per_second columns.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/io/fetch.h"
#include "engine/io/http_stream.h"
#include "tests/engine/io/io_fixture.h"

namespace {

constexpr std::size_t kSize = 50u * 1024 * 1024;

struct Peer {
    io_test::TempDir dir;
    std::unique_ptr<io_test::HttpServer> server;
    Peer() {
        std::string data(kSize, '\0');
        std::uint32_t x = 7;
        for (auto& c : data) {
            x = x * 1664525u + 1013904223u;
            c = char(x >> 24);
        }
        std::FILE* f = std::fopen((dir / "file50m.bin").c_str(), "wb");
        std::fwrite(data.data(), 1, data.size(), f);
        std::fclose(f);
        std::filesystem::create_directories(dir.path() / "out");
        server = std::make_unique<io_test::HttpServer>(
            std::vector<std::string>{"--root", dir.path().string()});
    }
    std::string url() const { return server->url("/file50m.bin"); }
    std::string out() const { return dir / "out/copy.bin"; }
};

Peer& peer() {
    static Peer p;
    return p;
}

void checkSize(benchmark::State& state, const std::string& path) {
    std::error_code ec;
    if (std::filesystem::file_size(path, ec) != kSize) state.SkipWithError("incomplete download");
}

void blockingRequestToFile(benchmark::State& state) {
    Peer& p = peer();
    for (auto _ : state) {
        engine::HttpStream s(p.url());
        std::FILE* f = std::fopen(p.out().c_str(), "wb");
        char buf[1024];
        while (std::size_t n = s.read(std::span<char>(buf))) std::fwrite(buf, 1, n, f);
        std::fclose(f);
    }
    checkSize(state, p.out());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}
BENCHMARK(blockingRequestToFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

void curlDashO(benchmark::State& state) {
    Peer& p = peer();
    for (auto _ : state) {
        if (io_test::run({"curl", "-s", "-o", p.out(), p.url()}) != 0)
            state.SkipWithError("curl failed");
    }
    checkSize(state, p.out());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}
BENCHMARK(curlDashO)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

void frameLoopFetchToMemory(benchmark::State& state) {
    Peer& p = peer();
    engine::messageLog::setStderrSink(false);
    engine::ManualClock clock;
    engine::Engine e(&clock);
    auto& host = e.createObject("host").addComponent<engine::Component>();
    for (auto _ : state) {
        std::size_t got = 0;
        bool done = false;
        auto body = [&]() -> engine::Task {
            auto r = co_await engine::fetch(p.url());
            got = r.bytes.size();
            done = true;
        };
        host.startTask(body());
        while (!done) {
            engine::waitForNetwork(0.05);
            e.step(0.001);
        }
        if (got != kSize) state.SkipWithError("incomplete fetch");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}
BENCHMARK(frameLoopFetchToMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
