// The reference screen, 1280 x 720: 300 images from one atlas and 60 text blocks (about 3,000
// Latin and Chinese characters, wrapped at 300 px, 20 px type), laid out, rebuilt and drawn
// each frame by the canvas, beside LÖVE 11 drawing the same screen with printf and textured
// quads (a child process); and the same at 10x the content (ten layers of it, each a few pixels
// off the last). Both on SDL's offscreen driver under the same Mesa renderer, in interleaved
// pairs (bench/support/pairs.h). Each side times whole frames and finishes every frame
// (glFinish after the present) inside its timed span: offscreen, nothing else bounds the frames
// the rasteriser has queued, and a frame not drawn yet is not a frame. "changing" gives every
// block another text each frame (the goal rows: at most 0.8x at both sizes), "fixed" keeps
// them (LÖVE then reuses Text objects). The counters give the draw calls of a frame on each
// side and the canvas's own phase.
#include <GLES3/gl3.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

#include "bench/support/child_process.h"
#include "bench/support/pairs.h"
#include "engine/canvas/canvas.h"
#include "engine/canvas/canvas_system.h"
#include "engine/canvas/image.h"
#include "engine/canvas/text.h"
#include "engine/core/engine.h"
#include "engine/gfx/opengl/gl_device.h"
#include "engine/gfx/png.h"
#include "engine/text/font_lookup.h"
#include "engine/window/window.h"

extern char** environ;

namespace canvas_bench {
namespace {

using namespace engine::canvas;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1280, kHeight = 720;

// Frames a side runs after its warm-up ones, fewer at the larger size so that a pair stays
// within a spell of the machine's load.
int framesFor(int scale) {
    return scale == 1 ? 120 : 30;
}
int warmupFor(int scale) {
    return scale == 1 ? 30 : 10;
}

// Read once and kept. A missing file yields no lines and so ends in the same exception as an empty
// one; frame() relies on this, since it takes an index modulo the number of blocks.
const std::vector<std::string>& blocks() {
    static const auto b = [] {
        std::vector<std::string> out;
        std::ifstream in(AMBREL_BENCH_TEXT_BLOCKS);
        for (std::string line; std::getline(in, line);)
            if (!line.empty()) out.push_back(line);
        if (out.empty()) throw std::runtime_error("no text blocks");
        return out;
    }();
    return b;
}

// 256 x 256: sixteen 64 x 64 cells of different colours with a light frame.
engine::Image atlasPicture() {
    engine::Image img{256, 256, std::vector<std::uint8_t>(256 * 256 * 4)};
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            // Cells count row by row from the first pixel row. Pixel (70, 130) is in column 1 of
            // row 2, so cell 9; its offsets in the cell are 6 and 2, so it is no edge and gets the
            // colour (148, 110, 183).
            const int cell = (y / 64) * 4 + x / 64;
            const bool edge = x % 64 < 2 || y % 64 < 2;
            auto* p = &img.rgba[std::size_t(y * 256 + x) * 4];
            // With cell at most 15, red stays within 40 to 220, green within 50 to 200 and blue
            // within 90 to 209, so nothing wraps in a byte and the 230 of the edge stays brighter.
            p[0] = std::uint8_t(edge ? 230 : 40 + cell * 12);
            p[1] = std::uint8_t(edge ? 230 : 200 - cell * 10);
            p[2] = std::uint8_t(edge ? 230 : 90 + (cell * 37) % 120);
            p[3] = 255;
        }
    return img;
}

// Written on the first call only. The process id in the name keeps two runs of the benchmark at
// once from sharing a file, and main removes it at the end.
std::filesystem::path atlasFile() {
    static const auto path = [] {
        auto p = std::filesystem::temp_directory_path() /
                 ("ambrel-canvas-bench-atlas-" + std::to_string(::getpid()) + ".png");
        engine::writePng(p, atlasPicture());
        return p;
    }();
    return path;
}

std::string fontPath() {
    return engine::text::detail::matchFont("sans-serif", engine::text::FontStyle::Normal, true)
        ->file.path;
}

// One side's figures for one run. loveRun leaves stepSecondsPerFrame at 0, as the child reports no
// such time.
struct Result {
    double secondsPerFrame = 0;
    // The canvas's own work on the CPU: its phase of the frame (layout, the texts laid out again,
    // meshes rebuilt, the atlas uploaded), without drawing.
    double stepSecondsPerFrame = 0;
    int drawCalls = 0;
};

// The canvas's side: one window and screen at `scale` times the content.
class Screen {
  public:
    explicit Screen(int scale) : scale_(scale) {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        engine::WindowOptions o;
        o.width = kWidth;
        o.height = kHeight;
        o.mode = engine::WindowMode::Offscreen;
        window_ = std::make_unique<engine::Window>(o);
        device_ = std::make_unique<engine::GlDevice>(window_->width(), window_->height());
        world_ = std::make_unique<engine::Engine>(&clock_);
        clear_ = world_->phases().join(engine::FramePhase::Render, engine::PhaseOrder::cameras,
                                       "clear", [this] {
                                           device_->beginFrame();
                                           device_->setTarget(nullptr);
                                           device_->clear(true, true, engine::Color::black());
                                       });
        phaseStart_ = world_->phases().join(engine::FramePhase::Canvas, -100000, "timer",
                                            [this] { canvasStart_ = Clock::now(); });
        phaseEnd_ = world_->phases().join(engine::FramePhase::Canvas, 100000, "timer", [this] {
            stepSeconds_ += std::chrono::duration<double>(Clock::now() - canvasStart_).count();
        });
        auto& root = world_->createObject("screen");
        root.addComponent<RectTransform>();
        root.addComponent<Canvas>();
        auto tex = device_->createTexture(atlasPicture());
        std::vector<std::shared_ptr<engine::Sprite>> cells;
        for (int i = 0; i < 16; ++i)
            cells.push_back(std::make_shared<engine::Sprite>(
                tex, engine::Rect{float(i % 4 * 64), float(256 - 64 - i / 4 * 64), 64, 64},
                engine::Vector2{0, 0}, 100.0f));
        // Layer by layer, as LÖVE draws it: each layer's images, then its texts.
        for (int layer = 0; layer < scale_; ++layer) {
            const float d = float(layer * 3);
            for (int i = 0; i < 300; ++i) {
                auto& img =
                    place(root, "image", float(i % 20 * 64) + d, float(i / 20 * 48) + d, 64, 48)
                        .addComponent<Image>();
                img.setSprite(cells[std::size_t(i % 16)]);
            }
            for (std::size_t i = 0; i < blocks().size(); ++i) {
                auto& t =
                    place(root, "text", float(i % 4 * 320) + d, float(i / 4 * 48) + d, 300, 48)
                        .addComponent<Text>();
                t.setFontSize(20);
                t.setVerticalOverflow(engine::text::VerticalOverflow::Overflow);
                t.setText(blocks()[i]);
                texts_.push_back(&t);
            }
        }
    }
    Result run(bool changing) {
        const int frames = framesFor(scale_);
        for (int f = 0; f < warmupFor(scale_); ++f) frame(changing);
        stepSeconds_ = 0;
        const auto t0 = Clock::now();
        for (int f = 0; f < frames; ++f) frame(changing);
        Result r;
        r.secondsPerFrame =
            std::chrono::duration<double>(Clock::now() - t0).count() / double(frames);
        r.stepSecondsPerFrame = stepSeconds_ / double(frames);
        r.drawCalls = CanvasSystem::current()->drawCalls();
        return r;
    }

    void screenshot(const std::filesystem::path& file) { device_->writePng(file); }

  private:
    // A rectangle by its top-left corner in screen pixels, y down as LÖVE counts.
    engine::SceneObject& place(engine::SceneObject& parent, const char* name, float x, float y,
                               float w, float h) {
        auto& o = world_->createObject(name, &parent);
        auto& rt = o.addComponent<RectTransform>();
        rt.setAnchorMin({0, 1});
        rt.setAnchorMax({0, 1});
        rt.setPivot({0, 1});
        rt.setSizeDelta({w, h});
        rt.setAnchoredPosition({x, -y});
        return o;
    }
    void frame(bool changing) {
        ++frame_;
        if (changing)
            for (std::size_t i = 0; i < texts_.size(); ++i)
                texts_[i]->setText(
                    blocks()[(i % blocks().size() + 1 + std::size_t(frame_)) % blocks().size()]);
        world_->step(1.0 / 60);
        window_->present();
        glFinish();
    }

    int scale_;
    // The order of these members matters, as they are destroyed in reverse: the phase handles go
    // before the engine, the engine before the device, the device before the window, and the clock
    // outlives the engine that points to it.
    engine::ManualClock clock_;
    std::unique_ptr<engine::Window> window_;
    std::unique_ptr<engine::GlDevice> device_;
    std::unique_ptr<engine::Engine> world_;
    engine::PhaseHandle clear_, phaseStart_, phaseEnd_;
    Clock::time_point canvasStart_;
    // Not owned: the components belong to the objects in world_, which are kept for the whole run.
    std::vector<Text*> texts_;
    long frame_ = 0;
    double stepSeconds_ = 0;
};

// One screen at a time: the one of the size being measured.
Screen& screen(int scale) {
    static std::unique_ptr<Screen> s;
    static int made = 0;
    if (made != scale) {
        s.reset();
        s = std::make_unique<Screen>(scale);
        made = scale;
    }
    return *s;
}

using bench_support::runChild;

Result loveRun(bool changing, int scale) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    const int frames = framesFor(scale);
    std::istringstream in(runChild({AMBREL_BENCH_LOVE, AMBREL_BENCH_LOVE_GAME, fontPath(), "20",
                                    AMBREL_BENCH_TEXT_BLOCKS, atlasFile().string(),
                                    std::to_string(frames), changing ? "changing" : "fixed",
                                    std::to_string(scale), std::to_string(warmupFor(scale))}));
    std::string word;
    long got = 0;
    Result r;
    double seconds = 0;
    in >> word >> got >> seconds >> r.drawCalls;
    if (word != "frames" || got != frames) throw std::runtime_error("unexpected love output");
    r.secondsPerFrame = seconds / double(frames);
    return r;
}

using bench_support::Sense;

// One iteration: a pair of whole runs, one on each side, in alternating order.
void Pair(benchmark::State& st, bool changing, int scale) {
    const std::string what = std::string("reference screen, ") + (changing ? "changing" : "fixed") +
                             " text, " + std::to_string(scale) + "x the content, vs LÖVE";
    auto& row =
        bench_support::goalRow(what, changing ? Sense::AtMost : Sense::None, changing ? 0.8 : 0);
    Result ours, love;
    bench_support::runPairs(
        st, row,
        [&] {
            ours = screen(scale).run(changing);
            return ours.secondsPerFrame;
        },
        [&] {
            love = loveRun(changing, scale);
            return love.secondsPerFrame;
        });
    st.counters["ours ms/frame"] = ours.secondsPerFrame * 1e3;
    st.counters["love ms/frame"] = love.secondsPerFrame * 1e3;
    st.counters["ours canvas phase ms/frame"] = ours.stepSecondsPerFrame * 1e3;
    st.counters["ours draws"] = ours.drawCalls;
    st.counters["love draws"] = love.drawCalls;
}

#define CANVAS_PAIRS(name, changing, scale)        \
    BENCHMARK_CAPTURE(Pair, name, changing, scale) \
        ->UseManualTime()                          \
        ->Iterations(5)                            \
        ->Unit(benchmark::kMillisecond)
CANVAS_PAIRS(changing_1x, true, 1);
CANVAS_PAIRS(fixed_1x, false, 1);
CANVAS_PAIRS(changing_10x, true, 10);
CANVAS_PAIRS(fixed_10x, false, 10);

}  // namespace
}  // namespace canvas_bench

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    using namespace canvas_bench;
    if (const char* shot = std::getenv("AMBREL_BENCH_SCREENSHOT")) {
        screen(1).run(true);
        screen(1).screenshot(shot);
    }
    std::filesystem::remove(atlasFile());
    benchmark::Shutdown();
    bench_support::printGoalRows();
    return 0;
}
