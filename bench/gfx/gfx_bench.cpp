// The device against hand-written GLES doing the same work, on SDL's offscreen driver at
// 1280x720, each timed to glFinish:
//   pass/*     one full-screen pass through a 9-tap shader (goal: device <= 1.1x raw);
//   sprites/*  1,000 sprites of one texture: the engine's whole frame (goal: <= 1.5x the
//              single-draw-call floor) and its draw calls (goal: <= 10).
// The ratios are printed at the end, of medians when run with repetitions:
//   bench_gfx --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true llvmpipe scales
//   with cores: run it also with
// LP_NUM_THREADS=2, as CI machines may have two.
#include <benchmark/benchmark.h>

#include <GLES3/gl3.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>

#include "bench/gfx/raw_gles.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/gfx/camera.h"
#include "engine/gfx/opengl/gl_device.h"
#include "engine/gfx/render_loop.h"
#include "engine/gfx/renderer.h"
#include "engine/window/window.h"

namespace {

constexpr int kW = 1280, kH = 720;

// A 3 x 3 average. RawPass::draw puts 1/width and 1/height in _TextureSize.xy, so the taps fall
// one texel apart. The text has no version or precision line; each benchmark puts its own header
// in front.
const char* const kNineTap = R"(
uniform sampler2D _Texture;
uniform vec4 _TextureSize;
in vec2 v_uv;
out vec4 fragColor;
void main() {
    vec4 sum = vec4(0.0);
    for (int y = -1; y <= 1; ++y)
        for (int x = -1; x <= 1; ++x)
            sum += texture(_Texture, v_uv + vec2(float(x), float(y)) * _TextureSize.xy);
    fragColor = sum / 9.0;
}
)";

// What the benchmarks share. The window is made before the device, which draws into it.
struct Context {
    std::unique_ptr<engine::Window> window;
    std::unique_ptr<engine::GlDevice> device;
    std::shared_ptr<engine::Texture> picture;
    Context() {
        engine::WindowOptions o;
        o.width = kW;
        o.height = kH;
        o.mode = engine::WindowMode::Offscreen;
        window = std::make_unique<engine::Window>(o);
        device = std::make_unique<engine::GlDevice>(kW, kH);
        engine::Image img{kW, kH, std::vector<std::uint8_t>(std::size_t(kW) * kH * 4)};
        // The conversion keeps the low 8 bits, giving a repeatable pattern: byte 8 is 248, byte 9
        // is 279 - 256 = 23. passRaw fills its picture by the same formula, so both sides filter
        // equal data.
        for (std::size_t i = 0; i < img.rgba.size(); ++i) img.rgba[i] = std::uint8_t(i * 31);
        picture = device->createTexture(img);
    }
};

// Built on the first call, which may be the one at the end of main when no benchmark has run.
Context& ctx() {
    static Context c;
    return c;
}

// The library calls a benchmark function several times, to settle the iteration count and for
// repetitions, so the setup above the loop runs again on each call, outside the timing.
void passDevice(benchmark::State& state) {
    auto& c = ctx();
    auto shader = c.device->registerShader(
        "Bench/NineTap", engine::parseShaderFile(std::string("#pragma fragment\n") + kNineTap));
    engine::Material m(shader);
    auto target = c.device->createRenderTarget({kW, kH});
    // The raw benchmarks change GL state behind the device's back, and with interleaving they may
    // have run just before.
    c.device->resetStateCache();
    c.device->pass(*c.picture, target.get(), &m);  // compiles on first use
    glFinish();
    for (auto _ : state) {
        c.device->pass(*c.picture, target.get(), &m);
        // GL calls may return before the work is done; waiting here charges each iteration with
        // its own pass.
        glFinish();
    }
}

void passRaw(benchmark::State& state) {
    auto& c = ctx();
    // A version line must come first in a shader, and ES fragment shaders have no default
    // precision for float.
    std::string frag = std::string("#version 300 es\nprecision highp float;\n") + kNineTap;
    bench_gfx::RawPass pass(frag.c_str());
    // Its own picture and target, made the plain way.
    GLuint src, dst, fbo;
    glGenTextures(1, &src);
    glBindTexture(GL_TEXTURE_2D, src);
    std::vector<std::uint8_t> px(std::size_t(kW) * kH * 4);
    for (std::size_t i = 0; i < px.size(); ++i) px[i] = std::uint8_t(i * 31);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kW, kH, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenTextures(1, &dst);
    glBindTexture(GL_TEXTURE_2D, dst);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kW, kH, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, dst, 0);
    // RawPass::draw sets no scissor box, so a box left by earlier work could clip the quad. The
    // test is turned on again after the loop.
    glDisable(GL_SCISSOR_TEST);
    // One untimed draw, as in passDevice, keeps first-use costs out of the loop.
    pass.draw(src, kW, kH, fbo, kW, kH);
    glFinish();
    for (auto _ : state) {
        pass.draw(src, kW, kH, fbo, kW, kH);
        glFinish();
    }
    glEnable(GL_SCISSOR_TEST);
    glDeleteFramebuffers(1, &fbo);
    glDeleteTextures(1, &src);
    glDeleteTextures(1, &dst);
    // The bindings made above, some to names now deleted, no longer match what the device
    // remembers.
    c.device->resetStateCache();
}

// The static makes the texture once, however often spritesDevice runs. All bytes are 200, so it is
// a grey with alpha 200/255, about 0.78.
std::shared_ptr<engine::Texture> spriteTexture() {
    auto& c = ctx();
    static auto t = [&] {
        engine::Image img{32, 32, std::vector<std::uint8_t>(32 * 32 * 4, 200)};
        return c.device->createTexture(img);
    }();
    return t;
}

void spritesDevice(benchmark::State& state) {
    auto& c = ctx();
    engine::ManualClock clock;
    engine::Engine world(&clock);
    engine::RenderLoop loop(world, *c.device);
    auto& camObj = world.createObject("camera");
    // One unit a pixel, origin at the lower-left corner: the raw peer's placement.
    engine::Transform::of(camObj).localPosition = {kW / 2.0f, kH / 2.0f, 10};
    auto& cam = camObj.addComponent<engine::Camera>();
    // Half the view's height: with the camera at y = 360, the view runs from 0 to 720.
    cam.orthographicSize = kH / 2.0f;
    // One sprite object is shared by all 1,000 renderers, so they have one texture in common. Its
    // settings must place it like the raw quads, which reach from their position to 32 pixels
    // right and up.
    auto sprite = std::make_shared<engine::Sprite>(spriteTexture(), engine::Rect{0, 0, 32, 32},
                                                   engine::Vector2{0, 0}, 1.0f);
    std::vector<engine::Transform*> ts;
    for (int i = 0; i < 1000; ++i) {
        auto& o = world.createObject("s");
        o.addComponent<engine::SpriteRenderer>().sprite = sprite;
        ts.push_back(&engine::Transform::of(o));
    }
    c.device->resetStateCache();
    float t = 0;
    int calls = 0;
    for (auto _ : state) {
        t += 0.016f;
        // Moving the sprites is part of the timed work, as filling the vertices is in
        // RawSprites::frame. Sprite 999 is in column 39, row 24, at x = 1248 plus the drift and y
        // = 672. The drift returns to 0 about every 200 frames, when t * 10 passes a multiple of
        // 32.
        for (int i = 0; i < 1000; ++i)
            ts[std::size_t(i)]->localPosition = {float(i % 40) * 32 + std::fmod(t * 10, 32.0f),
                                                 float(i / 40) * 28, 0};
        world.step(0.016);
        glFinish();
        // Overwritten on each iteration, so the counter shows the last frame's value.
        calls = c.device->stats().drawCalls;
    }
    state.counters["draw_calls"] = calls;
}

void spritesRaw(benchmark::State& state) {
    auto& c = ctx();
    // The device's texture name is not reachable; the floor draws an equal texture of its own.
    GLuint tex;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    std::vector<std::uint8_t> px(32 * 32 * 4, 200);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 32, 32, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Takes the texture's name without owning it; the texture is deleted below.
    bench_gfx::RawSprites floor(1000, tex);
    glDisable(GL_SCISSOR_TEST);
    float t = 0;
    for (auto _ : state) {
        t += 0.016f;
        floor.frame(t, kW, kH);
        glFinish();
    }
    // RawSprites::frame makes a single glDrawElements call.
    state.counters["draw_calls"] = 1;
    glEnable(GL_SCISSOR_TEST);
    glDeleteTextures(1, &tex);
    c.device->resetStateCache();
}

// Real time is used because a software renderer works on threads of its own, which the CPU time of
// this thread would miss. main looks the rows up by these names, and dividing them needs the same
// unit in both.
BENCHMARK(passDevice)
    ->Name("pass/device")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0);
BENCHMARK(passRaw)->Name("pass/raw")->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(spritesDevice)
    ->Name("sprites/device")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0);
BENCHMARK(spritesRaw)
    ->Name("sprites/raw")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0);

// Prints the table as usual and keeps each row's time for the ratios.
class Ratios : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        // The median of repeated runs when there are repetitions, else the one run.
        for (auto& r : runs) {
            // The name as given to Name(), without suffixes such as /real_time that the printed
            // row carries.
            const std::string& name = r.run_name.function_name;
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                times[name] = r.GetAdjustedRealTime();
            else if (r.run_type == Run::RT_Iteration && !medians.count(name))
                times[name] = r.GetAdjustedRealTime();
            // From the first aggregate on, single runs no longer replace the entry. Runs of 4.0,
            // 4.1 and 4.6 ms leave 4.6 at first, then the median sets 4.1.
            if (r.run_type == Run::RT_Aggregate) medians.insert(name);
        }
    }
    std::map<std::string, double> times;
    std::set<std::string> medians;
};

}  // namespace

int main(int argc, char** argv) {
    engine::messageLog::setStderrSink(false);
    benchmark::Initialize(&argc, argv);
    Ratios reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Prints nothing when either row is absent, as when a filter on the command line left it out.
    auto ratio = [&](const char* a, const char* b, const char* goal) {
        auto x = reporter.times.find(a), y = reporter.times.find(b);
        if (x == reporter.times.end() || y == reporter.times.end()) return;
        std::printf("%-32s %.3f  (goal %s)\n", (std::string(a) + " / " + b).c_str(),
                    x->second / y->second, goal);
    };
    std::printf("\nratios (LP_NUM_THREADS=%s)\n",
                std::getenv("LP_NUM_THREADS") ? std::getenv("LP_NUM_THREADS") : "unset");
    ratio("pass/device", "pass/raw", "<= 1.1");
    ratio("sprites/device", "sprites/raw", "<= 1.5");
    benchmark::Shutdown();
    // The device goes before the window, the reverse of the order they were made in.
    ctx().device.reset();
    ctx().window.reset();
}
