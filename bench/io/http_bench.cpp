// Downloading a 50 MB file from a local http.server into a file: the blocking request read in
// 1024-byte pieces (as the downloader reads it), side by side with `curl -o` of the same file
// and with a frame-loop fetch into memory. Compare the bytes_per_second columns.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "bench/support/large_file_peer.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/io/fetch.h"
#include "engine/io/http_stream.h"

namespace {

using bench_support::checkDownloaded;
using bench_support::kLargeFileSize;
using Peer = bench_support::LargeFilePeer;

Peer& peer() {
    return bench_support::largeFilePeer();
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
    checkDownloaded(state, p.out());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kLargeFileSize));
}
BENCHMARK(blockingRequestToFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

BENCHMARK(bench_support::curlDashO)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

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
        if (got != kLargeFileSize) state.SkipWithError("incomplete fetch");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kLargeFileSize));
}
BENCHMARK(frameLoopFetchToMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
