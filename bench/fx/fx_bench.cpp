// The effects' cost on the offscreen GL device at 1280x720, against peers in interleaved pairs
// (bench/support/pairs.h: each pair times both sides back to back, the order alternating, so a
// spell of load on this shared machine falls on both; each row is the median ratio with its
// range):
//  - the whole bloom chain per frame against one full-screen 9-tap blur pass as one writes it
//    for real: nine bilinear reads (the centre and one texel off in x, y and both diagonals,
//    weighted 4/2/1 over 16) of a 1280x720 texture into a 1280x720 target (goal: at most 0.5x);
//  - and against a hand-written GLES program of the same five passes with the same shaders,
//    sizes, sampling changes and discards (goal: at most 1.05x, the device's own overhead);
//    beside them, without goals: the chain against that program with trivial shaders (one read
//    a pass, two in the combine), and the trivial program against the 9-tap pass (what any
//    five-pass chain costs here before its shaders do anything);
//  - the blurred screenshot against one camera render plus one full-screen pass (recorded);
//  - the lighting values' frame step in ns, with the allocations it makes (goal: none).
// Where the chain's time goes: each pass alone at its size, ours and trivial, and an empty
// pass (4x4), each timed to glFinish. Every side of every row uses the same formats (RGBA8
// textures and render targets without mipmaps, the device's and the hand-written program's
// alike). The format is no lever on llvmpipe: its fast path for 8-bit pixels takes BGRA8
// targets and textures and only shaders made of texture reads and products, and every shader
// of the chain (and the 9-tap pass) adds, so they all run the general path, where RGBA8 and
// BGRA8 cost the same within this machine's noise. Nor is mediump, which it runs slower.
// llvmpipe spreads over the cores: tools/bench.sh runs the goal rows again at LP_NUM_THREADS 2,
// 4 and 8, as CI machines may have two. The run also leaves pictures of the bloom, the 9-tap
// pass and the screenshot in the temporary folder (ambrel-fx-bench-*.png), to be looked at.
#include <GLES3/gl3.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "bench/fx/hand_written.h"
#include "bench/support/pairs.h"
#include "engine/core/clock.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/gfx/camera.h"
#include "engine/gfx/opengl/gl_device.h"
#include "engine/gfx/opengl/gl_resources.h"
#include "engine/gfx/png.h"
#include "engine/gfx/renderer.h"
#include "engine/window/window.h"
#include "src/fx/scene_light_mgr.h"
#include "src/fx/screen_shot.h"
#include "src/fx/screen_soft.h"

// Counts every allocation of the process, for the lighting step's row. GCC at -O3 inlines the
// replaced pair into static initialisers and then mistakes malloc's pointer for new's.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
static std::size_t gAllocations = 0;
void* operator new(std::size_t n) {
    ++gAllocations;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

constexpr int kW = 1280, kH = 720;
const std::filesystem::path kShaders = AMBREL_GAME_SHADERS;

// A frame worth blooming: a dim gradient with a few bright lamps.
engine::Image picture() {
    engine::Image img{kW, kH, {}};
    img.rgba.resize(std::size_t(kW) * kH * 4);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            auto* p = &img.rgba[(std::size_t(y) * kW + std::size_t(x)) * 4];
            int lamp = 0;
            for (int i = 0; i < 5; ++i) {
                int cx = 160 + i * 240, cy = 200 + (i % 2) * 320;
                int dx = x - cx, dy = y - cy;
                if (dx * dx + dy * dy < 18 * 18) lamp = 1 + i;
            }
            p[0] = std::uint8_t(lamp ? 255 : 40 + x * 80 / kW);
            p[1] = std::uint8_t(lamp ? (lamp % 2 ? 240 : 200) : 50 + y * 60 / kH);
            p[2] = std::uint8_t(lamp ? (lamp % 3 ? 180 : 255) : 90);
            p[3] = 255;
        }
    return img;
}

struct Gl {
    engine::Window window{[] {
        engine::WindowOptions o;
        o.width = kW;
        o.height = kH;
        o.mode = engine::WindowMode::Offscreen;
        return o;
    }()};
    engine::GlDevice device{window.width(), window.height()};
    engine::ManualClock clock;
    engine::Engine world{&clock};
    std::shared_ptr<engine::Texture> image;
    std::shared_ptr<engine::RenderTarget> src, dest;
    Game::Scene::ScreenSoft* soft = nullptr;
    engine::Camera* camera = nullptr;

    Gl() {
        device.loadShaderFolder(kShaders);
        image = device.createTexture(picture());
        src = device.createRenderTarget({kW, kH, 24});
        dest = device.createRenderTarget({kW, kH, 0});
        device.pass(*image, src.get());

        auto& cam = world.createObject("camera");
        engine::Transform::of(cam).localPosition = {0, 0, 10};
        camera = &cam.addComponent<engine::Camera>();
        camera->orthographicSize = 3.6f;
        auto f = [&](const char* n) { return device.findShader(n); };
        soft = &world.createObject("post").addComponent<Game::Scene::ScreenSoft>();
        soft->Init(f("Effects/BloomDownsample"), f("Effects/BloomBlur"), f("Effects/BloomBright"),
                   f("Effects/BloomCombine"));
        ScreenShot::setup(f("Effects/ShotBlend"), f("Effects/ShotBlur"), f("Effects/ShotEnlarge"));
        // The screenshot's scene: the picture as one sprite filling the view, and a few more.
        auto sprite = std::make_shared<engine::Sprite>(image, engine::Rect{0, 0, kW, kH},
                                                       engine::Vector2{0.5f, 0.5f}, 100.0f);
        for (int i = 0; i < 8; ++i) {
            auto& o = world.createObject("sprite");
            engine::Transform::of(o).localPosition = {float(i - 4), float(i % 3 - 1), 0};
            engine::Transform::of(o).localScale =
                i ? engine::Vector3{0.2f, 0.2f, 1} : engine::Vector3{1, 1, 1};
            o.addComponent<engine::SpriteRenderer>().sprite = sprite;
        }
    }
};
Gl* gl = nullptr;

void finish() {
    glFinish();
}

// Frames a side of a pair times back to back: long enough to swamp the clock, short enough
// that a spell of load falls on both sides.
constexpr int kFramesPerSide = 8;

double timedFrames(const std::function<void()>& frame) {
    return bench_support::timed([&] {
        for (int i = 0; i < kFramesPerSide; ++i) {
            frame();
            finish();
        }
    });
}

// --- the bloom chain and its peers ---------------------------------------------------------

std::shared_ptr<engine::Shader> nineTapShader() {
    static auto shader =
        gl->device.registerShader("Bench/NineTap", {engine::kStandardVertexStage, R"(
uniform sampler2D _Texture;
uniform vec4 _TextureSize;
in vec2 v_uv;
out vec4 fragColor;
void main() {
    vec2 t = _TextureSize.xy;
    vec4 c = texture(_Texture, v_uv) * 4.0;
    c += (texture(_Texture, v_uv + vec2(t.x, 0.0)) + texture(_Texture, v_uv - vec2(t.x, 0.0)) +
          texture(_Texture, v_uv + vec2(0.0, t.y)) + texture(_Texture, v_uv - vec2(0.0, t.y))) * 2.0;
    c += texture(_Texture, v_uv + t) + texture(_Texture, v_uv - t) +
         texture(_Texture, v_uv + vec2(t.x, -t.y)) + texture(_Texture, v_uv + vec2(-t.x, t.y));
    fragColor = c / 16.0;
}
)"});
    return shader;
}

// One full-screen 9-tap blur pass through the device, reading the camera-sized image bilinear.
std::function<void()> nineTapPass() {
    auto m = std::make_shared<engine::Material>(nineTapShader());
    return [m] {
        gl->src->setFilter(engine::TextureFilter::Bilinear);
        gl->dest->discardContents();
        gl->device.pass(*gl->src, gl->dest.get(), m.get());
    };
}

void bloomChain() {
    gl->soft->onRenderImage(*gl->src, gl->dest.get());
}

// The least shader work the five passes' reads allow: each pass one read of its input, the
// combine its two.
const char* const kTrivialCopy = R"(#pragma fragment
uniform sampler2D _Texture;
in vec2 v_uv;
out vec4 fragColor;
void main() { fragColor = texture(_Texture, v_uv); }
)";
const char* const kTrivialCombine = R"(#pragma fragment
uniform sampler2D _Texture;
uniform sampler2D _Bloom;
in vec2 v_uv;
out vec4 fragColor;
void main() { fragColor = texture(_Texture, v_uv) + texture(_Bloom, v_uv); }
)";

std::string shaderFile(const std::string& name) {
    std::ifstream in(kShaders / (name + ".glsl"));
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

fx_bench::FivePassShaders trivialShaders() {
    return {kTrivialCopy, kTrivialCopy, kTrivialCopy, kTrivialCombine};
}

fx_bench::FivePassShaders ourShaders() {
    return {shaderFile("Effects/BloomDownsample"), shaderFile("Effects/BloomBright"),
            shaderFile("Effects/BloomBlur"), shaderFile("Effects/BloomCombine")};
}

// A side that runs the hand-written program, after which the device forgets what it had bound.
std::function<double()> handWritten(const fx_bench::FivePassShaders& shaders) {
    auto peer = std::make_shared<fx_bench::HandWritten>(kW, kH, picture().rgba.data(), shaders);
    gl->device.resetStateCache();
    return [peer] {
        double t = timedFrames([&] { peer->frame(); });
        gl->device.resetStateCache();
        return t;
    };
}

std::function<double()> deviceSide(std::function<void()> frame) {
    return [frame = std::move(frame)] { return timedFrames(frame); };
}

void pair(benchmark::State& st, const char* what, bench_support::Sense sense, double limit,
          const std::function<double()>& ours, const std::function<double()>& theirs) {
    auto& row = bench_support::goalRow(what, sense, limit);
    bench_support::runPairs(st, row, ours, theirs);
}

using bench_support::Sense;

void pairChainNineTap(benchmark::State& st) {
    pair(st, "bloom chain vs one bilinear 9-tap blur pass", Sense::AtMost, 0.5,
         deviceSide(bloomChain), deviceSide(nineTapPass()));
}

void pairChainOwnOverhead(benchmark::State& st) {
    pair(st, "bloom chain vs five hand-written passes, our shaders", Sense::AtMost, 1.05,
         deviceSide(bloomChain), handWritten(ourShaders()));
}

void pairChainTrivial(benchmark::State& st) {
    pair(st, "bloom chain vs five hand-written passes, trivial shaders", Sense::None, 0,
         deviceSide(bloomChain), handWritten(trivialShaders()));
}

void pairTrivialNineTap(benchmark::State& st) {
    pair(st, "five hand-written passes, trivial shaders, vs one 9-tap pass", Sense::None, 0,
         handWritten(trivialShaders()), deviceSide(nineTapPass()));
}

// --- the screenshot and its peer ----------------------------------------------------------

void blurredScreenshot() {
    auto shot = ScreenShot::GenerateBlurBlendColorScreenShot(gl->camera, {0, 0, 0, 0.5f});
    finish();
    shot->release();
}

std::function<void()> cameraRenderPlusPass() {
    std::shared_ptr<engine::RenderTarget> target = gl->device.createRenderTarget({kW, kH, 24});
    return [target] {
        gl->camera->targetTexture = target;
        target->discardContents();
        gl->camera->render();
        gl->camera->targetTexture = nullptr;
        gl->dest->discardContents();
        gl->device.pass(*target, gl->dest.get());
    };
}

void pairScreenshot(benchmark::State& st) {
    pair(st, "blurred screenshot vs one camera render plus one full-screen pass", Sense::None, 0,
         deviceSide(blurredScreenshot), deviceSide(cameraRenderPlusPass()));
}

#define FX_PAIRS(f) BENCHMARK(f)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5)
FX_PAIRS(pairChainNineTap);
FX_PAIRS(pairChainOwnOverhead);
FX_PAIRS(pairChainTrivial);
FX_PAIRS(pairTrivialNineTap);
FX_PAIRS(pairScreenshot);

// --- where the chain's time goes ----------------------------------------------------------

// Each of the chain's five passes alone at its size in the chain, ours and trivial in turn,
// each pass timed to glFinish; and a pass over 4x4 pixels, which shows what the rasteriser
// costs a pass before it draws anything (handing it to its threads and waiting for them), as
// each of the chain's five pays. Rows of milliseconds a pass.
struct PassAlone {
    const char* name;
    const char* shader;
    engine::Texture* in;
    engine::RenderTarget* out;
    engine::TextureFilter filter;
};

// A row of amounts in ms. Rows live in a vector that grows as rows are made: a reference to
// one is good until the next is made, so each is looked up where it is used.
void record(const std::string& what, double ms) {
    auto& row = bench_support::goalRow(what, Sense::None, 0);
    row.unit = "ms";
    row.ratios.push_back(ms);
}

void passesAlone(benchmark::State& st) {
    auto& d = gl->device;
    static auto A = d.createRenderTarget({320, 180, 0}), B = d.createRenderTarget({320, 320, 0});
    static auto tiny = d.createRenderTarget({4, 4, 0});
    static auto copy = d.registerShader("Bench/TrivialCopy", engine::parseShaderFile(kTrivialCopy));
    static auto combine =
        d.registerShader("Bench/TrivialCombine", engine::parseShaderFile(kTrivialCombine));
    using F = engine::TextureFilter;
    const PassAlone passes[] = {
        {"1 downsample 1280x720 -> 320x180", "Effects/BloomDownsample", gl->src.get(), A.get(),
         F::Bilinear},
        {"2 bright 320x180 -> 320x320", "Effects/BloomBright", A.get(), B.get(), F::Point},
        {"3 blur 320x320 -> 320x180", "Effects/BloomBlur", B.get(), A.get(), F::Bilinear},
        {"4 blur 320x180 -> 320x320", "Effects/BloomBlur", A.get(), B.get(), F::Bilinear},
        {"5 combine 1280x720 + 320x320 -> 1280x720", "Effects/BloomCombine", gl->src.get(),
         gl->dest.get(), F::Point},
    };
    auto time = [&](engine::Texture& in, engine::RenderTarget& out, const engine::Material& m) {
        return timedFrames([&] {
            out.discardContents();
            d.pass(in, &out, &m);
        });
    };
    auto ms = [](double seconds) { return seconds * 1e3 / kFramesPerSide; };
    for (auto _ : st) {
        double total = 0;
        for (const auto& p : passes) {
            engine::Material ours(d.findShader(p.shader));
            engine::Material trivial(std::string_view(p.shader) == "Effects/BloomCombine" ? combine
                                                                                          : copy);
            for (auto* m : {&ours, &trivial}) {
                m->setTexture("_Bloom", B);
                m->setVector("_Offset", {0.003f, 0.005f, 0, 0});
                m->setFloat("_Smoothness", 2);
                m->setFloat("_Intensity", 1);
                m->setFloat("_Threshold", 0.8f);
            }
            p.in->setFilter(p.filter);
            B->setFilter(F::Bilinear);
            double a = ms(time(*p.in, *p.out, ours));
            record(std::string("pass ") + p.name + ", ours", a);
            record(std::string("pass ") + p.name + ", trivial shader",
                   ms(time(*p.in, *p.out, trivial)));
            total += a;
            ours.setTexture("_Bloom", nullptr);
            trivial.setTexture("_Bloom", nullptr);
        }
        record("pass empty, 4x4 (nothing to draw)",
               ms(time(*gl->image, *tiny, engine::Material(copy))));
        st.SetIterationTime(total / 1e3);
    }
}
BENCHMARK(passesAlone)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// --- the lighting values' frame step ------------------------------------------------------

struct LightProbe : SceneLightMgr {
    using SceneLightMgr::update;
};

void lightingFrameStep(benchmark::State& st) {
    auto& probe = gl->world.createObject("light").addComponent<LightProbe>();
    probe.update();  // the names' ids are made on first use
    const std::size_t before = gAllocations;
    for (auto _ : st) {
        probe.update();
        benchmark::ClobberMemory();
    }
    st.counters["allocs_per_step"] = double(gAllocations - before) / double(st.iterations());
    probe.sceneObject().destroy();
}
BENCHMARK(lightingFrameStep);

// --- pictures and ratios ------------------------------------------------------------------

void savePictures() {
    auto dir = std::filesystem::temp_directory_path();
    gl->device.writePng(dir / "ambrel-fx-bench-source.png", gl->src.get());
    gl->soft->onRenderImage(*gl->src, gl->dest.get());
    gl->device.writePng(dir / "ambrel-fx-bench-bloom.png", gl->dest.get());
    nineTapPass()();
    gl->device.writePng(dir / "ambrel-fx-bench-ninetap.png", gl->dest.get());
    auto shot = ScreenShot::GenerateBlurBlendColorScreenShot(gl->camera, {0, 0, 0, 0.5f});
    gl->device.writePng(dir / "ambrel-fx-bench-screenshot.png", shot.get());
    shot->release();
    gl->camera->targetTexture = gl->dest;
    gl->camera->render();
    gl->camera->targetTexture = nullptr;
    gl->device.writePng(dir / "ambrel-fx-bench-scene.png", gl->dest.get());
}

}  // namespace

int main(int argc, char** argv) {
    // The rows repeat in random interleaving; a pair row gathers the pairs of all its
    // repetitions. The command line's flags come after these and win.
    std::vector<std::string> defaults = {"--benchmark_repetitions=3",
                                         "--benchmark_enable_random_interleaving=true",
                                         "--benchmark_report_aggregates_only=true"};
    std::vector<char*> args{argv[0]};
    for (auto& d : defaults) args.push_back(d.data());
    args.insert(args.end(), argv + 1, argv + argc);
    int count = int(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    engine::messageLog::setStderrSink(true);
    auto owned = std::make_unique<Gl>();
    gl = owned.get();
    const char* threads = std::getenv("LP_NUM_THREADS");
    std::printf("%s, LP_NUM_THREADS=%s\n", gl->device.description().c_str(),
                threads ? threads : "unset");
    savePictures();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // In a fixed order, whatever order the interleaving made them in: the goals, the rows beside
    // them, then the passes one by one.
    auto rank = [](const bench_support::GoalRow& r) {
        return r.sense != Sense::None ? 0 : r.unit.empty() ? 1 : 2;
    };
    std::stable_sort(bench_support::goalRows().begin(), bench_support::goalRows().end(),
                     [&](const auto& a, const auto& b) {
                         return rank(a) != rank(b) ? rank(a) < rank(b) : a.what < b.what;
                     });
    bench_support::printGoalRows();
    ScreenShot::setup(nullptr, nullptr, nullptr);
    owned.reset();
    return 0;
}
