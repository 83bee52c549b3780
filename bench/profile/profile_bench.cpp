// What the profiling tools cost, in interleaved pairs (bench/support/pairs.h):
//  - the player on the demo's main screen at 1280x720 (offscreen GL, stepped clock) with the
//    tools off against the player built before them (AMBREL_BENCH_BEFORE_PLAYER, with the
//    sample game of its tree in AMBREL_BENCH_BEFORE_GAME; the row is skipped without the
//    player; goal: at most 1.02x), with --trace against off (goal: at most 1.05x),
//    and with --stats against off (recorded). A side's frame time is that of its steady frames:
//    the difference of a long and a short run over the difference of their frame counts, so
//    start-up and the first frames' shader compiling drop out;
//  - the overlay's own cost a frame at 1280x720 in one process: frames with it shown against
//    frames with it hidden, each run timed to glFinish (goal: at most 0.3 ms).
// llvmpipe spreads over the cores: run it also with LP_NUM_THREADS=2, as CI machines may have
// two.
#include <GLES3/gl3.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/child_process.h"
#include "bench/support/pairs.h"
#include "engine/canvas/canvas_components.h"
#include "engine/canvas/canvas_system.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/gfx/opengl/gl_device.h"
#include "engine/gfx/render_loop.h"
#include "engine/window/window.h"
#include "src/devtools/stats_overlay.h"

namespace {

using bench_support::GoalRow;
using bench_support::Sense;
namespace fs = std::filesystem;

constexpr int kShortRun = 30, kLongRun = 450;

// Seconds the player takes for `frames` frames of the main screen with `extra` options.
double playerRun(const std::string& player, const std::string& game, int frames,
                 const std::vector<std::string>& extra) {
    // One data directory for the whole run: the package is extracted once, and start-up, which
    // the two runs of a side take in different lengths under load, stays short.
    static const fs::path dir = [] {
        const fs::path d = fs::temp_directory_path() / "ambrel-profile-bench";
        fs::remove_all(d);
        fs::create_directories(d);
        return d;
    }();
    // The game's log on stderr is left out of the benchmark's report.
    std::vector<std::string> args{"sh",
                                  "-c",
                                  "exec \"$0\" \"$@\" 2>/dev/null",
                                  player,
                                  "--headless",
                                  "--size",
                                  "1280x720",
                                  "--fixed-dt",
                                  "0.0333",
                                  "--frames",
                                  std::to_string(frames),
                                  "--data-dir",
                                  (dir / "data").string()};
    for (const auto& e : extra) args.push_back(e == "TRACE" ? (dir / "trace.json").string() : e);
    args.push_back(game);
    const auto t0 = std::chrono::steady_clock::now();
    bench_support::runChild(args);
    return bench_support::seconds(t0);
}

// The steady frame time of a side.
double frameSeconds(const std::string& player, const std::string& game,
                    const std::vector<std::string>& extra) {
    const double shortRun = playerRun(player, game, kShortRun, extra);
    const double longRun = playerRun(player, game, kLongRun, extra);
    return std::max(1e-6, (longRun - shortRun) / (kLongRun - kShortRun));
}

struct Side {
    std::string player;
    std::string game = AMBREL_BENCH_GAME;
    std::vector<std::string> options;
};

void playerPairs(benchmark::State& st, GoalRow& row, const Side& ours, const Side& theirs) {
    if (theirs.player.empty()) {
        row.skipped = "set AMBREL_BENCH_BEFORE_PLAYER to a player built before the tools";
        st.SkipWithError(row.skipped.c_str());
        return;
    }
    bench_support::runPairs(
        st, row, [&] { return frameSeconds(ours.player, ours.game, ours.options); },
        [&] { return frameSeconds(theirs.player, theirs.game, theirs.options); });
}

// The player before the tools runs the sample game of its own tree (AMBREL_BENCH_BEFORE_GAME):
// this tree's game marks zones through a class that player does not have.
void BM_OffAgainstBefore(benchmark::State& st) {
    const char* before = std::getenv("AMBREL_BENCH_BEFORE_PLAYER");
    const char* beforeGame = std::getenv("AMBREL_BENCH_BEFORE_GAME");
    Side theirs{before ? before : "", AMBREL_BENCH_GAME, {}};
    if (beforeGame) theirs.game = beforeGame;
    playerPairs(
        st,
        bench_support::goalRow("player frame, tools off / player before them", Sense::AtMost, 1.02),
        {AMBREL_BENCH_PLAYER, AMBREL_BENCH_GAME, {}}, theirs);
}

void BM_TraceAgainstOff(benchmark::State& st) {
    playerPairs(st, bench_support::goalRow("player frame, --trace / off", Sense::AtMost, 1.05),
                {AMBREL_BENCH_PLAYER, AMBREL_BENCH_GAME, {"--trace", "TRACE"}},
                {AMBREL_BENCH_PLAYER, AMBREL_BENCH_GAME, {}});
}

void BM_StatsAgainstOff(benchmark::State& st) {
    playerPairs(st, bench_support::goalRow("player frame, --stats / off", Sense::None, 0),
                {AMBREL_BENCH_PLAYER, AMBREL_BENCH_GAME, {"--stats"}},
                {AMBREL_BENCH_PLAYER, AMBREL_BENCH_GAME, {}});
}

// The overlay alone over an empty screen at 1280x720.
class OverlayScreen {
  public:
    OverlayScreen() {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        engine::WindowOptions o;
        o.width = 1280;
        o.height = 720;
        o.mode = engine::WindowMode::Offscreen;
        window_ = std::make_unique<engine::Window>(o);
        device_ = std::make_unique<engine::GlDevice>(window_->width(), window_->height());
        world_ = std::make_unique<engine::Engine>(&clock_);
        engine::canvas::registerCanvasComponents(world_->registry());
        engine::canvas::CanvasSystem::install(*world_);
        loop_ = std::make_unique<engine::RenderLoop>(*world_, *device_);
        overlay_ = std::make_unique<Ambrel::devtools::StatsOverlay>(*world_);
        frames(30, true);  // the text laid out, the glyphs in their atlas, shaders compiled
    }
    // Seconds for n frames with the overlay shown or hidden, to the GPU's end.
    double frames(int n, bool shown) {
        overlay_->setVisible(shown);
        glFinish();
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < n; ++i) world_->step(1.0 / 60);
        glFinish();
        return bench_support::seconds(t0);
    }

  private:
    std::unique_ptr<engine::Window> window_;
    std::unique_ptr<engine::GlDevice> device_;
    engine::ManualClock clock_;
    std::unique_ptr<engine::Engine> world_;
    std::unique_ptr<engine::RenderLoop> loop_;
    std::unique_ptr<Ambrel::devtools::StatsOverlay> overlay_;
};

void BM_OverlayDraw(benchmark::State& st) {
    static OverlayScreen screen;
    auto& row =
        bench_support::goalRow("stats overlay's own cost a frame at 1280x720", Sense::AtMost, 0.3);
    row.unit = "ms";
    constexpr int kFrames = 120;
    bool shownFirst = true;
    for (auto _ : st) {
        double shown = 0, hidden = 0;
        if (shownFirst) shown = screen.frames(kFrames, true);
        hidden = screen.frames(kFrames, false);
        if (!shownFirst) shown = screen.frames(kFrames, true);
        shownFirst = !shownFirst;
        st.SetIterationTime(shown / kFrames);
        row.ratios.push_back(std::max(0.0, shown - hidden) / kFrames * 1000);
    }
}

}  // namespace

BENCHMARK(BM_OffAgainstBefore)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TraceAgainstOff)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StatsAgainstOff)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OverlayDraw)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    engine::messageLog::setStderrSink(false);
    return bench_support::pairsMain(argc, argv);
}
