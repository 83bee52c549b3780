// Downloading a 50 MB file from a local http.server with the downloader: as a frame task
// (DownloadFileAsync, the frame loop running) and blocking (DownloadFileWithProgress, 1024-byte
// reads with progress), side by side with `curl -s -o` of the same URL. Compare the
// bytes_per_second columns.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/io/fetch.h"
#include "engine/lua/state.h"
#include "src/provision/file_loader.h"
#include "tests/engine/io/io_fixture.h"

namespace {

constexpr std::size_t kSize = 50u * 1024 * 1024;

struct Peer {
    io_test::TempDir dir;
    std::unique_ptr<io_test::HttpServer> server;
    Peer() {
        std::string data(kSize, '\0');
        std::uint32_t x = 11;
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
    checkSize(state, p.out());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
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
    checkSize(state, p.out());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}
BENCHMARK(downloadFileWithProgress)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);

void curlDashO(benchmark::State& state) {
    Peer& p = peer();
    for (auto _ : state) {
        if (io_test::run({"curl", "-s", "-o", p.out(), p.url()}) != 0)
            state.SkipWithError("curl failed");
    }
    checkSize(state, p.out());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}
BENCHMARK(curlDashO)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);

}  // namespace

BENCHMARK_MAIN();
