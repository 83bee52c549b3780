// Downloading a 50 MB file from a local http.server with the downloader: as a frame task
// (DownloadFileAsync, the frame loop running) and blocking (DownloadFileWithProgress, 1024-byte
// reads with progress), side by side with `curl -s -o` of the same URL. Compare the
// bytes_per_second columns.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "bench/support/large_file_peer.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/io/fetch.h"
#include "engine/lua/state.h"
#include "src/provision/file_loader.h"

namespace {

using bench_support::checkDownloaded;
using bench_support::kLargeFileSize;
using Peer = bench_support::LargeFilePeer;

Peer& peer() {
    return bench_support::largeFilePeer();
}

void downloadFileAsync(benchmark::State& state) {
    Peer& p = peer();
    engine::messageLog::setStderrSink(false);
    engine::ManualClock clock;
    engine::Engine e(&clock);
    auto& mono = e.createObject("Driver").addComponent<engine::Component>();
    engine::lua::State lua;
    lua.doString("done = false function ok() done = true end");
    auto ok = lua.function("ok");
    for (auto _ : state) {
        lua.doString("done = false");
        auto loader = std::make_shared<Ambrel::FileLoader>();
        loader->DownloadFileAsync(&mono, p.url(), p.out(), ok, {});
        while (!lua.doString("return done")[0].asBool()) {
            engine::waitForNetwork(0.05);
            e.step(0.001);
        }
    }
    checkDownloaded(state, p.out());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kLargeFileSize));
}
BENCHMARK(downloadFileAsync)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);

void downloadFileWithProgress(benchmark::State& state) {
    Peer& p = peer();
    engine::lua::State lua;
    lua.doString("n = 0 function progress(one, t, p) n = p end");
    auto progress = lua.function("progress");
    for (auto _ : state) {
        auto loader = std::make_shared<Ambrel::FileLoader>();
        loader->DownloadFileWithProgress(p.url(), p.out(), {}, {}, {}, progress);
    }
    checkDownloaded(state, p.out());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kLargeFileSize));
}
BENCHMARK(downloadFileWithProgress)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);

BENCHMARK(bench_support::curlDashO)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);

}  // namespace

BENCHMARK_MAIN();
