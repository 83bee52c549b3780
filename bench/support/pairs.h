#pragma once
// Ratios against a peer from interleaved pairs. Load on a shared machine comes in spells of
// seconds; a pair times both sides back to back (the order alternating from pair to pair), so
// a spell falls on both. Each goal row reports the median ratio with its range and the number
// of pairs, never the best of either side, and says whether the goal is met.
//
// The rows print as lines starting "goal ", which tools/bench.sh gathers into its summary.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace bench_support {

enum class Sense {
    AtMost,   // ours / theirs in time: lower is better
    AtLeast,  // ours / theirs in rate (theirs' time / ours): higher is better
    None,     // measured beside the goals, without one of its own
};

struct GoalRow {
    std::string what;
    Sense sense = Sense::None;
    double limit = 0;
    double worstLimit = 0;  // AtLeast only: the slowest pair must reach this too (0: no such rule)
    std::vector<double> ratios;
    std::string skipped;  // why the row has no pairs, when it cannot run here
    std::string unit;     // set for a row of measured amounts (one per run), not of ratios
};

// Rows in the order they were declared. A deque, so a row a benchmark holds stays where it is
// while later rows are declared.
inline std::deque<GoalRow>& goalRows() {
    static std::deque<GoalRow> rows;
    return rows;
}

inline GoalRow& goalRow(const std::string& what, Sense sense, double limit, double worstLimit = 0) {
    for (auto& r : goalRows())
        if (r.what == what) return r;
    goalRows().push_back({what, sense, limit, worstLimit, {}, {}, {}});
    return goalRows().back();
}

inline double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Times fn on the wall clock.
inline double timed(const std::function<void()>& fn) {
    auto t0 = std::chrono::steady_clock::now();
    fn();
    return seconds(t0);
}

// One benchmark iteration per pair; the iteration's time is ours. Each side returns its own
// seconds (a peer in a child process times its own loop) and throws when its result is wrong.
inline void runPairs(benchmark::State& st, GoalRow& row, const std::function<double()>& ours,
                     const std::function<double()>& theirs) {
    bool oursFirst = row.ratios.size() % 2 == 0;
    for (auto _ : st) {
        double a = 0, b = 0;
        try {
            if (oursFirst) a = ours();
            b = theirs();
            if (!oursFirst) a = ours();
        } catch (const std::exception& e) {
            row.skipped = e.what();
            st.SkipWithError(e.what());
            break;
        }
        oursFirst = !oursFirst;
        if (a <= 0 || b <= 0) {
            row.skipped = "a side timed nothing";
            st.SkipWithError(row.skipped.c_str());
            break;
        }
        st.SetIterationTime(a);
        row.ratios.push_back(row.sense == Sense::AtLeast ? b / a : a / b);
    }
    if (!row.ratios.empty()) row.skipped.clear();
}

inline void printGoalRows(std::FILE* out = stdout) {
    std::fprintf(out, "\n");
    for (const auto& r : goalRows()) {
        if (r.ratios.empty()) {
            std::fprintf(out, "goal  %-66s skipped: %s\n", r.what.c_str(),
                         r.skipped.empty() ? "not run" : r.skipped.c_str());
            continue;
        }
        auto v = r.ratios;
        std::sort(v.begin(), v.end());
        const std::size_t n = v.size();
        const double median = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
        const char* unit = r.unit.empty() ? "x" : r.unit.c_str();
        char goal[96] = "no goal";
        bool met = true;
        if (r.sense == Sense::AtMost) {
            std::snprintf(goal, sizeof goal, "goal <= %.2f%s", r.limit, unit);
            met = median <= r.limit;
        } else if (r.sense == Sense::AtLeast && r.worstLimit > 0) {
            std::snprintf(goal, sizeof goal, "goal >= %.2fx, slowest >= %.2fx", r.limit,
                          r.worstLimit);
            met = median >= r.limit && v.front() >= r.worstLimit;
        } else if (r.sense == Sense::AtLeast) {
            std::snprintf(goal, sizeof goal, "goal >= %.2fx", r.limit);
            met = median >= r.limit;
        }
        std::fprintf(out, "goal  %-66s %6.2f%s [%.2f-%.2f] %2zu %s  %-32s %s\n", r.what.c_str(),
                     median, unit, v.front(), v.back(), n, r.unit.empty() ? "pairs" : "runs ", goal,
                     r.sense == Sense::None ? ""
                     : met                  ? "met"
                                            : "MISSED");
    }
    std::fflush(out);
}

// A main that runs the registered benchmarks with `defaults` before the command line's own
// flags (which win), then prints the goal rows.
inline int pairsMain(int argc, char** argv, std::vector<std::string> defaults = {}) {
    std::vector<char*> args{argv[0]};
    for (auto& d : defaults) args.push_back(d.data());
    args.insert(args.end(), argv + 1, argv + argc);
    int n = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&n, args.data());
    if (benchmark::ReportUnrecognizedArguments(n, args.data())) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printGoalRows();
    return 0;
}

}  // namespace bench_support
