// The link text's rebuild (20 links over 2,000 characters) beside the same text's plain rebuild
// by the canvas's text widget, as pairs run back to back in alternating order; and a click's hit
// test among 100 links. Every iteration changes the text, so both sides lay it out afresh.
// The run ends with the median ratio of the pairs; the goal is at most 1.3x.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/canvas/canvas.h"
#include "engine/canvas/text.h"
#include "engine/core/clock.h"
#include "engine/core/engine.h"
#include "engine/gfx/null/null_device.h"
#include "src/ui/ui_text.h"

namespace {

using Clock = std::chrono::steady_clock;

// About 2,000 characters with 20 links spread through them.
std::string linkText(int links, int chars) {
    std::string s;
    const std::string filler = "The caravan left the northern gate at dawn; ";
    const int per = chars / links;
    for (int i = 0; i < links; ++i) {
        std::string part;
        while (int(part.size()) < per - 40) part += filler;
        part.resize(std::size_t(per - 40));
        s += part;
        s += "<a href=" + std::to_string(i) + "><color=#33cc66>Item " + std::to_string(i) +
             "</color></a>";
    }
    return s;
}

struct World {
    engine::ManualClock clock;
    engine::NullDevice device{1280, 720};
    engine::Engine engine{&clock};
    engine::SceneObject& canvasObject = engine.createObject("canvas");
    World() {
        canvasObject.addComponent<engine::canvas::RectTransform>();
        canvasObject.addComponent<engine::canvas::Canvas>();
    }
    template <class W>
    W& widget(const char* name) {
        auto& o = engine.createObject(name, &canvasObject);
        auto& rt = o.addComponent<engine::canvas::RectTransform>();
        rt.setSizeDelta({600, 2000});
        return o.addComponent<W>();
    }
};

// Kept to the end of the process: the widgets live in it.
World& world() {
    static World* w = new World;
    return *w;
}

// Seconds of one rebuild after a text change.
template <class W>
double rebuildOnce(W& w, const std::string& a, const std::string& b, bool& flip) {
    flip = !flip;
    w.setText(flip ? a : b);
    const auto t0 = Clock::now();
    w.rebuild();
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

std::vector<double>& ratios() {
    static std::vector<double> r;
    return r;
}

void BM_LinkRebuildPairs(benchmark::State& st) {
    auto& w = world();
    static auto& link = w.widget<Korvane::ui::UIText>("link");
    static auto& plain = w.widget<engine::canvas::Text>("plain");
    link.SetIsLinkText(true);
    const std::string a = linkText(20, 2000), b = a + ".";
    bool fl = false, fp = false;
    for (int i = 0; i < 20; ++i) {  // atlas filled, caches warm
        rebuildOnce(link, a, b, fl);
        rebuildOnce(plain, a, b, fp);
    }
    int n = 0;
    for (auto _ : st) {
        double tl, tp;
        if (++n & 1) {
            tl = rebuildOnce(link, a, b, fl);
            tp = rebuildOnce(plain, a, b, fp);
        } else {
            tp = rebuildOnce(plain, a, b, fp);
            tl = rebuildOnce(link, a, b, fl);
        }
        ratios().push_back(tl / tp);
        st.SetIterationTime(tl);
    }
    st.counters["links"] = double(link.linkInfos().size());
    st.counters["chars"] = double(a.size());
}
BENCHMARK(BM_LinkRebuildPairs)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);

void BM_PlainRebuild(benchmark::State& st) {
    auto& w = world();
    static auto& plain = w.widget<engine::canvas::Text>("plain2");
    const std::string a = linkText(20, 2000), b = a + ".";
    bool f = false;
    for (int i = 0; i < 20; ++i) rebuildOnce(plain, a, b, f);
    for (auto _ : st) st.SetIterationTime(rebuildOnce(plain, a, b, f));
}
BENCHMARK(BM_PlainRebuild)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);

void BM_HitTest100Links(benchmark::State& st) {
    auto& w = world();
    static auto& t = w.widget<Korvane::ui::UIText>("hits");
    t.SetIsLinkText(true);
    t.setText(linkText(100, 6000));
    t.rebuild();
    const auto& last = t.linkInfos().back().boxes.at(0);
    const engine::Vector2 onLast = last.center();
    const engine::Vector2 miss{-1000, -1000};
    for (auto _ : st) {
        t.clickAt(onLast);
        t.clickAt(miss);
    }
    st.SetItemsProcessed(2 * st.iterations());
    st.counters["links"] = double(t.linkInfos().size());
}
BENCHMARK(BM_HitTest100Links);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    auto r = ratios();
    if (!r.empty()) {
        std::sort(r.begin(), r.end());
        std::printf("link rebuild / plain rebuild, median of %zu pairs: %.3fx (goal <= 1.3x)\n",
                    r.size(), r[r.size() / 2]);
        std::fflush(stdout);
    }
    return 0;
}
