// Downloading a 50 MB file from a local http.server, in interleaved pairs with `curl -s -o` of
// the same file into a fresh path: the blocking request read in 1024-byte pieces (as the
// downloader reads it) into a fresh file, and a frame-loop fetch into memory.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "bench/support/large_file_peer.h"
#include "bench/support/pairs.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/io/fetch.h"
#include "engine/io/http_stream.h"

namespace {

using bench_support::kLargeFileSize;
using bench_support::Sense;

// The peer half of both benchmarks below. The expected size goes along with the address, since a
// rate only compares when both sides moved the whole file.
double curlSide() {
    return bench_support::curlToFreshFile(bench_support::largeFilePeer().url(), kLargeFileSize);
}

void blockingRequestToFileVsCurl(benchmark::State& st) {
    auto& p = bench_support::largeFilePeer();
    auto& row = bench_support::goalRow("blocking request of 50 MB into a file, rate vs curl -o",
                                       Sense::None, 0);
    bench_support::runPairs(
        st, row,
        [&] {
            const std::string out = p.freshOut("shell");
            double s = bench_support::timed([&] {
                // The stream is built and destroyed inside the timed block, so whatever those two
                // steps cost counts towards the request, just as curl's figure covers a whole
                // download.
                engine::HttpStream in(p.url());
                std::FILE* f = std::fopen(out.c_str(), "wb");
                char buf[1024];
                while (std::size_t n = in.read(std::span<char>(buf))) std::fwrite(buf, 1, n, f);
                // Closing belongs to the measured time, because stdio may still hold the last
                // bytes in its buffer and writes them out here. The size check after the block
                // also needs them on disk.
                std::fclose(f);
            });
            bench_support::checkSize(out, kLargeFileSize);
            return s;
        },
        curlSide);
    st.SetBytesProcessed(std::int64_t(st.iterations() * kLargeFileSize));
}
// Manual time is needed because one iteration runs both halves of a pair, and the loop's own clock
// would add curl's time to the request's.
BENCHMARK(blockingRequestToFileVsCurl)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(7);

void frameLoopFetchToMemoryVsCurl(benchmark::State& st) {
    auto& p = bench_support::largeFilePeer();
    engine::messageLog::setStderrSink(false);
    engine::ManualClock clock;
    engine::Engine e(&clock);
    auto& host = e.createObject("host").addComponent<engine::Component>();
    auto& row = bench_support::goalRow("frame-loop fetch of 50 MB into memory, rate vs curl -o",
                                       Sense::None, 0);
    bench_support::runPairs(
        st, row,
        [&] {
            std::size_t got = 0;
            bool done = false;
            // The coroutine reaches got and done through this closure's captures, not through
            // copies in its own frame, so body must outlive the task. It does, as the loop below
            // leaves only once done is set.
            auto body = [&]() -> engine::Task {
                auto r = co_await engine::fetch(p.url());
                got = r.bytes.size();
                done = true;
            };
            double s = bench_support::timed([&] {
                host.startTask(body());
                while (!done) {
                    engine::waitForNetwork(0.05);
                    e.step(0.001);
                }
            });
            // A fetch that resumes with a short body still sets done and ends the loop, so
            // completeness is judged here, outside the timing.
            if (got != kLargeFileSize) throw std::runtime_error("incomplete fetch");
            return s;
        },
        curlSide);
    st.SetBytesProcessed(std::int64_t(st.iterations() * kLargeFileSize));
}
BENCHMARK(frameLoopFetchToMemoryVsCurl)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(7);

}  // namespace

int main(int argc, char** argv) {
    bench_support::largeFilePeer();  // made before any timing starts
    return bench_support::pairsMain(argc, argv);
}
