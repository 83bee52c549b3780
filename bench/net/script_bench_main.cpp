// Runs the script-side network benchmarks and ends with each goal's ratio, from the fastest
// run of every side.
#include <cstdio>

#include "bench/net/script_bench.h"
#include "engine/core/log.h"
#include "src/net/wrap_net.h"

namespace net_script_bench {

engine::lua::State& scriptState() {
    static engine::lua::State* state = [] {
        auto* s = new engine::lua::State();
        Korvane::bindNetwork(s->L());
        return s;
    }();
    return *state;
}

namespace {

struct Goal {
    const char* what;
    const char* ours;
    const char* theirs;
    bool timeRatio;  // time against time (at most `limit`), else rate against rate (at least)
    double limit;    // 0: measured beside a goal, without one of its own
};

void report() {
    const Goal goals[] = {
        {"encode, one builder reset by init, vs love.data.pack", "encode.script", "encode.love",
         true, 0.6},
        {"encode, a new builder per packet, vs love.data.pack", "encode.script.new", "encode.love",
         true, 0},
        {"decode, one reader reset by init, vs love.data.unpack", "decode.script", "decode.love",
         true, 1.0},
        {"decode, a new reader per packet, vs love.data.unpack", "decode.script.new", "decode.love",
         true, 0},
        {"receive, maxBachNum 30, frames/s vs LuaSocket", "receive.script", "receive.luasocket",
         false, 1.0},
        {"receive, maxBachNum 1000, frames/s vs LuaSocket", "receive.script.batch1000",
         "receive.luasocket", false, 1.0},
    };
    std::printf("\nGoals, paired runs (median of our time / LÖVE's over back-to-back pairs):\n");
    for (const auto& [name, limit] :
         {std::pair<const char*, double>{"encode", 0.6}, {"decode", 1.0}}) {
        auto v = pairedRatios()[name];
        if (v.empty()) continue;
        std::sort(v.begin(), v.end());
        double median = v[v.size() / 2];
        std::printf("  %-8s %zu pairs: median %.2fx (range %.2f-%.2f), goal <= %.1fx %s\n", name,
                    v.size(), median, v.front(), v.back(), limit,
                    median <= limit ? "met" : "MISSED");
    }
    auto& r = results();
    std::printf("\nGoals (fastest run of each side):\n");
    for (const auto& g : goals) {
        if (!r.count(g.ours) || !r.count(g.theirs)) continue;
        double ours = r[g.ours], theirs = r[g.theirs];
        if (g.timeRatio && g.limit == 0) {
            std::printf("  %-58s %7.1f ns vs %7.1f ns: %.2fx the time (no goal)\n", g.what,
                        ours * 1e9, theirs * 1e9, ours / theirs);
        } else if (g.timeRatio) {
            double ratio = ours / theirs;
            std::printf("  %-58s %7.1f ns vs %7.1f ns: %.2fx the time (goal <= %.1fx) %s\n", g.what,
                        ours * 1e9, theirs * 1e9, ratio, g.limit,
                        ratio <= g.limit ? "met" : "MISSED");
        } else {
            double ratio = theirs / ours;  // rate ratio: (1/ours) / (1/theirs)
            std::printf("  %-58s %7.2f M/s vs %7.2f M/s: %.2fx the rate (goal >= %.1fx) %s\n",
                        g.what, 1e-6 / ours, 1e-6 / theirs, ratio, g.limit,
                        ratio >= g.limit ? "met" : "MISSED");
        }
    }
}

}  // namespace
}  // namespace net_script_bench

int main(int argc, char** argv) {
    engine::messageLog::setStderrSink(false);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    net_script_bench::report();
    return 0;
}
