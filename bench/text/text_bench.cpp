// Text layout alone, vertices included, in nanoseconds per character: the layout of the canvas
// beside LÖVE 11's Font:getWrap (line breaks only; a child process on SDL's offscreen driver
// that times its own loop) and beside a hand-written FreeType layout, on the same 60 blocks of
// mixed Latin and Chinese text (about 3,000 characters) wrapped at 300 px, 20 px type.
// The run ends with the ratios; the goal is at most 0.5x LÖVE's time.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

#include "bench/support/child_process.h"
#include "bench/text/floor_layout.h"
#include "engine/text/font.h"
#include "engine/text/font_lookup.h"
#include "engine/text/layout_generator.h"

extern char** environ;

namespace text_bench {
namespace {

using namespace engine::text;
using Clock = std::chrono::steady_clock;

constexpr int kSize = 20;
constexpr float kWidth = 300;
constexpr int kRounds = 400;  // of all blocks, per timed run

struct Blocks {
    std::vector<std::string> text;
    std::size_t chars = 0;
};
const Blocks& blocks() {
    static const Blocks b = [] {
        Blocks out;
        std::ifstream in(AMBREL_BENCH_TEXT_BLOCKS);
        for (std::string line; std::getline(in, line);)
            if (!line.empty()) {
                out.chars += utf8::length(line);
                out.text.push_back(line);
            }
        if (out.text.empty()) throw std::runtime_error("no text blocks");
        return out;
    }();
    return b;
}

const detail::FontMatch& fontFile() {
    static const auto m = *detail::matchFont("sans-serif", FontStyle::Normal, true);
    return m;
}

// Seconds per character of each side (the fastest run), and paired ratios.
std::map<std::string, double>& best() {
    static std::map<std::string, double> r;
    return r;
}
void record(const std::string& name, double secondsPerChar) {
    auto& b = best()[name];
    if (b == 0 || secondsPerChar < b) b = secondsPerChar;
}
std::vector<double>& pairs() {
    static std::vector<double> r;
    return r;
}

using bench_support::runChild;

// LÖVE's seconds per character over kRounds rounds.
double loveRun() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    std::istringstream in(runChild({AMBREL_BENCH_LOVE, AMBREL_BENCH_LOVE_GAME, fontFile().file.path,
                                    std::to_string(kSize), std::to_string(int(kWidth)),
                                    AMBREL_BENCH_TEXT_BLOCKS, std::to_string(kRounds)}));
    std::string word;
    long rounds = 0, chars = 0, lines = 0;
    double seconds = 0;
    in >> word >> rounds >> seconds >> chars >> lines;
    if (word != "wrap" || rounds != kRounds || std::size_t(chars) != blocks().chars)
        throw std::runtime_error("unexpected output from love");
    return seconds / double(rounds) / double(chars);
}

// The canvas's layout: one generator per block, as one text widget each; the kept result is
// dropped before every layout so that each round lays everything out.
struct Ours {
    std::shared_ptr<Font> font = Font::defaultFont();
    std::vector<LayoutGenerator> generators{blocks().text.size()};
    TextSettings settings;
    Ours() {
        settings.font = font;
        settings.fontSize = kSize;
        settings.area = {kWidth, 100000};
        settings.pivot = {0, 1};
        round();  // glyphs into the atlas first
    }
    std::size_t round() {
        std::size_t verts = 0;
        const auto& b = blocks().text;
        for (std::size_t i = 0; i < b.size(); ++i) {
            generators[i].invalidate();
            generators[i].generate(b[i], settings);
            verts += std::size_t(generators[i].vertexCount());
        }
        return verts;
    }
    double run() {
        auto t0 = Clock::now();
        std::size_t verts = 0;
        for (int r = 0; r < kRounds; ++r) verts += round();
        double s = std::chrono::duration<double>(Clock::now() - t0).count();
        benchmark::DoNotOptimize(verts);
        return s / kRounds / double(blocks().chars);
    }
};
Ours& ours() {
    static Ours o;
    return o;
}

void OursLayout(benchmark::State& st) {
    for (auto _ : st) {
        double perChar = ours().run();
        st.SetIterationTime(perChar * kRounds * double(blocks().chars));
        record("ours", perChar);
    }
    st.counters["ns/char"] = best()["ours"] * 1e9;
}

void FloorLayoutRun(benchmark::State& st) {
    FloorLayout floor(fontFile().file.path, fontFile().file.faceIndex, kSize);
    std::vector<Vertex> verts;
    for (const auto& b : blocks().text) floor.layout(b, kWidth, verts);
    for (auto _ : st) {
        auto t0 = Clock::now();
        std::size_t lines = 0;
        for (int r = 0; r < kRounds; ++r)
            for (const auto& b : blocks().text)
                lines += std::size_t(floor.layout(b, kWidth, verts));
        double s = std::chrono::duration<double>(Clock::now() - t0).count();
        benchmark::DoNotOptimize(lines);
        st.SetIterationTime(s);
        record("floor", s / kRounds / double(blocks().chars));
    }
    st.counters["ns/char"] = best()["floor"] * 1e9;
}

void LoveGetWrap(benchmark::State& st) {
    for (auto _ : st) {
        double perChar = 0;
        try {
            perChar = loveRun();
        } catch (const std::exception& e) {
            st.SkipWithError(e.what());
            break;
        }
        st.SetIterationTime(perChar * kRounds * double(blocks().chars));
        record("love", perChar);
    }
    st.counters["ns/char"] = best()["love"] * 1e9;
}

// Ours and LÖVE back to back in alternating order: a spell of noise on a shared machine hits
// both sides of a pair.
void PairedWithLove(benchmark::State& st) {
    bool loveFirst = true;
    for (auto _ : st) {
        double o = 0, l = 0;
        try {
            if (loveFirst) l = loveRun();
            o = ours().run();
            if (!loveFirst) l = loveRun();
        } catch (const std::exception& e) {
            st.SkipWithError(e.what());
            break;
        }
        loveFirst = !loveFirst;
        st.SetIterationTime(o * kRounds * double(blocks().chars));
        pairs().push_back(o / l);
    }
}

// What the atlas costs: each new glyph rendered and packed, and the bitmap the blocks need at
// one size (a coverage bitmap per size; a distance field would serve every size from one
// bitmap but blurs small Chinese strokes and needs its own shader).
void AtlasNewGlyphs(benchmark::State& st) {
    std::size_t glyphs = 0, bytes = 0;
    for (auto _ : st) {
        st.PauseTiming();
        auto font = Font::defaultFont();
        TextSettings s;
        s.font = font;
        s.fontSize = kSize;
        s.area = {kWidth, 100000};
        LayoutGenerator g;
        st.ResumeTiming();
        auto t0 = Clock::now();
        for (const auto& b : blocks().text) g.generate(b, s);
        double sec = std::chrono::duration<double>(Clock::now() - t0).count();
        st.SetIterationTime(sec);
        std::vector<char32_t> cps;
        for (const auto& b : blocks().text) utf8::decode(b, cps);
        std::sort(cps.begin(), cps.end());
        glyphs = std::size_t(std::unique(cps.begin(), cps.end()) - cps.begin());
        bytes = std::size_t(font->atlas().width() * font->atlas().height());
        record("atlas.perGlyph", sec / double(glyphs));
    }
    st.counters["glyphs"] = double(glyphs);
    st.counters["atlasBytes"] = double(bytes);
    st.counters["us/glyph"] = best()["atlas.perGlyph"] * 1e6;
}

BENCHMARK(OursLayout)->UseManualTime()->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(false);
BENCHMARK(FloorLayoutRun)->Name("FloorLayout")->UseManualTime()->Iterations(1)->Repetitions(5);
BENCHMARK(LoveGetWrap)->UseManualTime()->Iterations(1)->Repetitions(5);
BENCHMARK(PairedWithLove)->UseManualTime()->Iterations(8);
BENCHMARK(AtlasNewGlyphs)->UseManualTime()->Iterations(3);

void report() {
    auto& b = best();
    std::printf("\nText layout, ns per character (fastest run of each side):\n");
    for (const char* side : {"ours", "floor", "love"})
        if (b.count(side)) std::printf("  %-6s %7.1f ns\n", side, b[side] * 1e9);
    if (b.count("ours") && b.count("love") && b.count("floor")) {
        double ratio = b["ours"] / b["love"];
        std::printf("  ours / LÖVE getWrap: %.2fx (goal <= 0.5x) %s\n", ratio,
                    ratio <= 0.5 ? "met" : "MISSED");
        std::printf("  ours / FreeType floor: %.2fx (no goal)\n", b["ours"] / b["floor"]);
    }
    auto v = pairs();
    if (!v.empty()) {
        std::sort(v.begin(), v.end());
        double median = v[v.size() / 2];
        std::printf(
            "  paired with LÖVE, %zu pairs: median %.2fx (range %.2f-%.2f), goal <= 0.5x %s\n",
            v.size(), median, v.front(), v.back(), median <= 0.5 ? "met" : "MISSED");
    }
}

}  // namespace
}  // namespace text_bench

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    text_bench::report();
    return 0;
}
