// Records per second into a log file with every record flushed, the game log beside spdlog
// (a basic file sink, flushed on every record, with a pattern like the game log's line), from
// one thread and from four at once, in interleaved pairs (bench/support/pairs.h): each side
// writes the same records into a fresh temporary folder, timed from the threads' start to the
// last one's end; the logger is made and closed outside the span.
#include <benchmark/benchmark.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/pairs.h"
#include "engine/core/log.h"
#include "engine/platform/platform.h"
#include "src/diag/game_log.h"

namespace {

namespace fs = std::filesystem;

const std::string kText = "player 10234 entered map 7 at (103, 88) with 3 followers";
constexpr int kRecords = 40'000;  // a side's records, shared among its threads

fs::path makeFolder() {
    std::string tmpl = (fs::temp_directory_path() / "ambrel-bench-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) std::abort();
    return tmpl;
}

// Seconds for `threads` threads to write kRecords records between them, all let go at once.
double timedThreads(int threads, const std::function<void()>& record) {
    std::atomic<bool> go{false};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&] {
            while (!go.load(std::memory_order_acquire)) std::this_thread::yield();
            for (int i = 0; i < kRecords / threads; ++i) record();
        });
    return bench_support::timed([&] {
        go.store(true, std::memory_order_release);
        for (auto& t : pool) t.join();
    });
}

double gameLogSide(int threads) {
    const fs::path dir = makeFolder();
    engine::platform() = engine::Platform::make(engine::RuntimePlatform::Android,
                                                (dir / "pkg").string(), dir.string());
    auto log = std::make_unique<Ambrel::GameLog>(Ambrel::LogOutputWay::FILE);
    const double s = timedThreads(threads, [&] { log->Info(kText); });
    log.reset();
    fs::remove_all(dir);
    return s;
}

double spdlogSide(int threads) {
    const fs::path dir = makeFolder();
    auto sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>((dir / "spd.log").string());
    // The game log names its caller; the same text stands in spdlog's logger-name field.
    auto spd = std::make_shared<spdlog::logger>("{anonymous}-gameLogSide(): ", sink);
    spd->set_pattern("[%l][%Y-%m-%d %H:%M:%S:%e][%n] %v");
    spd->flush_on(spdlog::level::trace);
    const double s = timedThreads(threads, [&] { spd->info(kText); });
    spd.reset();
    fs::remove_all(dir);
    return s;
}

void flushEveryRecord(benchmark::State& st) {
    const int threads = int(st.range(0));
    auto& row =
        bench_support::goalRow("log, flush each record, " + std::to_string(threads) + " thread" +
                                   (threads > 1 ? "s" : "") + ", rate vs spdlog",
                               bench_support::Sense::AtLeast, threads > 1 ? 2.0 : 1.2);
    bench_support::runPairs(
        st, row, [&] { return gameLogSide(threads); }, [&] { return spdlogSide(threads); });
    st.SetItemsProcessed(st.iterations() * kRecords);
}
BENCHMARK(flushEveryRecord)
    ->Arg(1)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(11);

}  // namespace

int main(int argc, char** argv) {
    engine::messageLog::setStderrSink(false);
    return bench_support::pairsMain(argc, argv);
}
