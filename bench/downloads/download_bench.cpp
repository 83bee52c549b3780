// Downloading from a local http.server with the downloader, each run into a fresh file, in
// interleaved pairs with `curl -s -o` of the same URL into a fresh file, each side timed by its
// own clock around the transfer (the shell around its call, curl by its time_total):
//  - as a frame task (DownloadFileAsync, the frame loop running): at least twice curl's rate;
//  - blocking (DownloadFileWithProgress, 1024-byte reads with progress), beside it;
// and the resident memory the frame task adds while it downloads 200 MB (at most 16 MB).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <memory>

#include "bench/support/large_file_peer.h"
#include "bench/support/pairs.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/io/fetch.h"
#include "engine/lua/state.h"
#include "src/provision/file_loader.h"

namespace {

using bench_support::kHugeFileSize;
using bench_support::kLargeFileSize;
using bench_support::Sense;

// The frame loop a game runs, with a script callback to say the download is done.
struct FrameLoop {
    engine::ManualClock clock;
    engine::Engine e{&clock};
    engine::Component& mono = e.createObject("Driver").addComponent<engine::Component>();
    engine::lua::State lua;
    FrameLoop() {
        engine::messageLog::setStderrSink(false);
        lua.doString("done = false function ok() done = true end");
    }
    // Seconds for DownloadFileAsync of url into a fresh file of the given size.
    double download(const std::string& url, std::size_t size) {
        const std::string out = bench_support::largeFilePeer().freshOut("shell");
        lua.doString("done = false");
        auto ok = lua.function("ok");
        double s = bench_support::timed([&] {
            auto loader = std::make_shared<Ambrel::FileLoader>();
            loader->DownloadFileAsync(&mono, url, out, ok, {});
            while (!lua.doString("return done")[0].asBool()) {
                engine::waitForNetwork(0.05);
                e.step(0.001);
            }
        });
        bench_support::checkSize(out, size);
        return s;
    }
};

FrameLoop& frameLoop() {
    static FrameLoop f;
    return f;
}

void downloadFileAsyncVsCurl(benchmark::State& st) {
    auto& p = bench_support::largeFilePeer();
    auto& row = bench_support::goalRow("frame-task download of 50 MB, rate vs curl -o",
                                       Sense::AtLeast, 2.0);
    bench_support::runPairs(
        st, row, [&] { return frameLoop().download(p.url(), kLargeFileSize); },
        [&] { return bench_support::curlToFreshFile(p.url(), kLargeFileSize); });
    st.SetBytesProcessed(std::int64_t(st.iterations() * kLargeFileSize));
}
BENCHMARK(downloadFileAsyncVsCurl)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(9);

void downloadFileWithProgressVsCurl(benchmark::State& st) {
    auto& p = bench_support::largeFilePeer();
    engine::lua::State lua;
    lua.doString("n = 0 function progress(one, t, p) n = p end");
    auto progress = lua.function("progress");
    auto& row = bench_support::goalRow("blocking download of 50 MB with progress, rate vs curl -o",
                                       Sense::None, 0);
    bench_support::runPairs(
        st, row,
        [&] {
            const std::string out = p.freshOut("shell");
            double s = bench_support::timed([&] {
                auto loader = std::make_shared<Ambrel::FileLoader>();
                loader->DownloadFileWithProgress(p.url(), out, {}, {}, {}, progress);
            });
            bench_support::checkSize(out, kLargeFileSize);
            return s;
        },
        [&] { return bench_support::curlToFreshFile(p.url(), kLargeFileSize); });
    st.SetBytesProcessed(std::int64_t(st.iterations() * kLargeFileSize));
}
BENCHMARK(downloadFileWithProgressVsCurl)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

// A field of /proc/self/status in kB.
long statusKb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::stol(line.substr(key.size()));
    return -1;
}

// The peak resident size is reset before each run, so the row reads what this download added.
void downloadFileAsyncResidentGrowth(benchmark::State& st) {
    auto& p = bench_support::largeFilePeer();
    auto& loop = frameLoop();
    auto& row = bench_support::goalRow("frame-task download of 200 MB, resident growth in MB",
                                       Sense::AtMost, 16);
    row.unit = "MB";
    for (auto _ : st) {
        {
            std::ofstream reset("/proc/self/clear_refs");
            reset << "5";
        }
        const long before = statusKb("VmRSS");
        if (before < 0 || statusKb("VmHWM") > before + 1024) {
            row.skipped = "this kernel cannot reset the peak resident size";
            st.SkipWithError(row.skipped.c_str());
            break;
        }
        try {
            st.SetIterationTime(loop.download(p.hugeUrl(), kHugeFileSize));
        } catch (const std::exception& e) {
            row.skipped = e.what();
            st.SkipWithError(e.what());
            break;
        }
        row.ratios.push_back(double(statusKb("VmHWM") - before) / 1024.0);
    }
    st.SetBytesProcessed(std::int64_t(st.iterations() * kHugeFileSize));
}
BENCHMARK(downloadFileAsyncResidentGrowth)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    bench_support::largeFilePeer();  // made before any timing starts
    return bench_support::pairsMain(argc, argv);
}
