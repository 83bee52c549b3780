// The player as a user starts it: the sample game on the android road (its package packed by
// tools/pack_game.py, its files extracted by a first run that is not counted), offscreen GL at
// 1280x720, each run a child process:
//  - start with the data in place up to the first frame drawn: a run of one frame, from the
//    spawn to the player's line that it stopped, which it writes once that frame is finished
//    (goal: at most 60 ms); beside it the same run up to the exit;
//  - the peak resident memory of 90 frames of the game's main screen (goal: at most 100 MB),
//    and beside it that of the least GL program the driver runs (gl_floor.cpp: one textured
//    quad, the player's context and window): the part of the player's figure no game can shed.
// There is no peer: these rows are amounts, one per run. Where the memory goes (Mesa's code,
// fonts, atlases, textures, Lua), read /proc/<pid>/smaps of a running player.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/support/pairs.h"

extern char** environ;
namespace fs = std::filesystem;

namespace {

struct Outcome {
    double seconds = 0;    // to the exit
    double untilLine = 0;  // to the first line on stderr holding `mark` (0: none came)
    double peakMb = 0;
};

// Runs a program, its standard output thrown away and its errors read; throws when it fails.
Outcome run(const std::vector<std::string>& argv, const std::string& mark = {}) {
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    int err[2];
    if (pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&fa, err[1], 2);
    Outcome o;
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    ::close(err[1]);
    if (rc != 0) {
        ::close(err[0]);
        throw std::runtime_error("cannot start " + argv[0]);
    }
    std::string text;
    char buf[4096];
    for (long n; (n = ::read(err[0], buf, sizeof buf)) > 0;) {
        text.append(buf, std::size_t(n));
        if (!mark.empty() && o.untilLine == 0 && text.find(mark) != std::string::npos)
            o.untilLine = bench_support::seconds(t0);
    }
    ::close(err[0]);
    int status = 0;
    rusage u{};
    wait4(pid, &status, 0, &u);
    o.seconds = bench_support::seconds(t0);
    o.peakMb = double(u.ru_maxrss) / 1024.0;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(argv[0] + " failed: " + text);
    if (!mark.empty() && o.untilLine == 0)
        throw std::runtime_error(argv[0] + " never said \"" + mark + "\"");
    return o;
}

struct Game {
    fs::path dir;
    Game() {
        std::string tmpl = (fs::temp_directory_path() / "ambrel-player-bench-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        dir = tmpl;
        run({"python3", AMBREL_BENCH_PACK_GAME, AMBREL_BENCH_GAME, (dir / "game").string()});
        player(1);  // extracts the package: later runs find the data in place
    }
    ~Game() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    Outcome player(int frames) const {
        return run({AMBREL_BENCH_PLAYER, "--headless", "--size", "1280x720", "--platform",
                    "android", "--apk", (dir / "game" / "ambrel-sample.apk").string(), "--data-dir",
                    (dir / "data").string(), "--fixed-dt", "0.033333", "--frames",
                    std::to_string(frames), AMBREL_BENCH_GAME},
                   "ambrel: stopped after");
    }
};

Game& game() {
    static Game g;
    return g;
}

// One row of amounts: `once` is a run, `field` what of it is kept, times `scale`.
template <class Run>
void amounts(benchmark::State& st, const char* what, double limit, const char* unit, Run once,
             double Outcome::*field, double scale) {
    auto& row = bench_support::goalRow(
        what, limit > 0 ? bench_support::Sense::AtMost : bench_support::Sense::None, limit);
    row.unit = unit;
    for (auto _ : st) {
        try {
            const Outcome o = once();
            st.SetIterationTime(o.seconds);
            row.ratios.push_back(o.*field * scale);
        } catch (const std::exception& e) {
            row.skipped = e.what();
            st.SkipWithError(e.what());
            break;
        }
    }
}

auto playerFrames(int frames) {
    return [frames] { return game().player(frames); };
}

void startToFirstFrame(benchmark::State& st) {
    amounts(st, "player start, data in place, to the first frame drawn", 60, " ms", playerFrames(1),
            &Outcome::untilLine, 1e3);
}
void startToExit(benchmark::State& st) {
    amounts(st, "player start, data in place, one frame and the exit", 0, " ms", playerFrames(1),
            &Outcome::seconds, 1e3);
}
void residentMainScreen(benchmark::State& st) {
    amounts(st, "player peak resident memory, 90 frames of the main screen", 100, " MB",
            playerFrames(90), &Outcome::peakMb, 1);
}
void residentGlFloor(benchmark::State& st) {
    amounts(
        st, "peak resident memory of the least GL program (one quad, 90 frames)", 0, " MB",
        [] { return run({AMBREL_BENCH_GL_FLOOR}, "gl_floor: drew"); }, &Outcome::peakMb, 1);
}
BENCHMARK(startToFirstFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(11);
BENCHMARK(startToExit)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(11);
BENCHMARK(residentMainScreen)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(residentGlFloor)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    return bench_support::pairsMain(argc, argv);
}
