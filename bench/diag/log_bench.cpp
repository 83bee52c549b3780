// Records per second into a log file with every record flushed, the game log beside spdlog
// (a basic file sink, flushed on every record, with a pattern like the game log's line), from
// one thread and from four at once. Both write into the same temporary folder.
#include <benchmark/benchmark.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/log.h"
#include "engine/platform/platform.h"
#include "src/diag/game_log.h"

namespace {

namespace fs = std::filesystem;

const std::string kText = "player 10234 entered map 7 at (103, 88) with 3 followers";

fs::path makeFolder() {
    std::string tmpl = (fs::temp_directory_path() / "ambrel-bench-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) std::abort();
    return tmpl;
}

struct Shared {
    fs::path dir;
    std::unique_ptr<Ambrel::GameLog> gameLog;
    std::shared_ptr<spdlog::logger> spd;
};
Shared shared;

void gameLogFlushEveryRecord(benchmark::State& state) {
    if (state.thread_index() == 0) {
        engine::messageLog::setStderrSink(false);
        shared.dir = makeFolder();
        engine::platform() = engine::Platform::make(
            engine::RuntimePlatform::Android, (shared.dir / "pkg").string(), shared.dir.string());
        shared.gameLog = std::make_unique<Ambrel::GameLog>(Ambrel::LogOutputWay::FILE);
    }
    for (auto _ : state) shared.gameLog->Info(kText);
    state.SetItemsProcessed(state.iterations());
    if (state.thread_index() == 0) {
        shared.gameLog.reset();
        fs::remove_all(shared.dir);
    }
}

void spdlogFlushEveryRecord(benchmark::State& state) {
    if (state.thread_index() == 0) {
        shared.dir = makeFolder();
        auto sink =
            std::make_shared<spdlog::sinks::basic_file_sink_mt>((shared.dir / "spd.log").string());
        // The game log names its caller; the same text stands in spdlog's logger-name field.
        shared.spd =
            std::make_shared<spdlog::logger>("{anonymous}-gameLogFlushEveryRecord(): ", sink);
        shared.spd->set_pattern("[%l][%Y-%m-%d %H:%M:%S:%e][%n] %v");
        shared.spd->flush_on(spdlog::level::trace);
    }
    for (auto _ : state) shared.spd->info(kText);
    state.SetItemsProcessed(state.iterations());
    if (state.thread_index() == 0) {
        shared.spd.reset();
        fs::remove_all(shared.dir);
    }
}

BENCHMARK(gameLogFlushEveryRecord)->Threads(1)->UseRealTime();
BENCHMARK(spdlogFlushEveryRecord)->Threads(1)->UseRealTime();
BENCHMARK(gameLogFlushEveryRecord)->Threads(4)->UseRealTime();
BENCHMARK(spdlogFlushEveryRecord)->Threads(4)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
