// The effects' cost on the offscreen GL device at 1280x720, peers side by side in one run:
//  - the whole bloom chain per frame against one full-screen 9-tap pass (goal: at most 1.0x)
//    and against a hand-written GLES program doing the same five passes with the same shaders,
//    sizes and sampling changes (goal: at most 1.2x): the chain's overhead over raw GL;
//  - the blurred screenshot against one camera render plus one full-screen pass (recorded);
//  - the lighting values' frame step in ns, with the allocations it makes (goal: none).
// Every GL row ends its iteration with glFinish, so the time is the GPU's work too. Like the
// other areas' benchmarks, the rows repeat 9 times in random interleaving by default and end with
// the ratios of their medians. The first run also leaves pictures of the bloom and the
// screenshot in the temporary folder (ambrel-fx-bench-*.png), to be looked at.
#include <GLES3/gl3.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <vector>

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

// --- the bloom chain and its peers ---------------------------------------------------------

void bloomChain(benchmark::State& st) {
    for (auto _ : st) {
        gl->soft->onRenderImage(*gl->src, gl->dest.get());
        finish();
    }
}
BENCHMARK(bloomChain)->Unit(benchmark::kMillisecond)->UseRealTime();

void nineTapPass(benchmark::State& st) {
    static auto shader =
        gl->device.registerShader("Bench/NineTap", {engine::kStandardVertexStage, R"(
uniform sampler2D _Texture;
uniform vec4 _TextureSize;
in vec2 v_uv;
out vec4 fragColor;
void main() {
    vec4 c = vec4(0.0);
    for (int y = -1; y <= 1; ++y)
        for (int x = -1; x <= 1; ++x)
            c += texture(_Texture, v_uv + vec2(float(x), float(y)) * _TextureSize.xy);
    fragColor = c / 9.0;
}
)"});
    engine::Material m(shader);
    for (auto _ : st) {
        gl->dest->discardContents();
        gl->device.pass(*gl->src, gl->dest.get(), &m);
        finish();
    }
}
BENCHMARK(nineTapPass)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same five passes written by hand: its own programs from the same shader files, its own
// targets made once (the pool hands the chain the same ones every frame), uniform locations
// looked up once, one static quad.
class HandWritten {
  public:
    HandWritten() {
        glGetIntegerv(GL_CURRENT_PROGRAM, &savedProgram_);
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &savedVao_);
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &savedFbo_);
        downsample_ = program("Effects/BloomDownsample");
        bright_ = program("Effects/BloomBright");
        blur_ = program("Effects/BloomBlur");
        combine_ = program("Effects/BloomCombine");
        src_ = texture(kW, kH, picture().rgba.data());
        w_ = int(kW * 0.25f + 0.5f);
        h_ = int(kH * 0.25f + 0.5f);
        a_ = texture(w_, h_, nullptr);
        b_ = texture(w_, w_, nullptr);
        dest_ = texture(kW, kH, nullptr);
        fa_ = framebuffer(a_);
        fb_ = framebuffer(b_);
        fdest_ = framebuffer(dest_);

        glGenVertexArrays(1, &vao_);
        glBindVertexArray(vao_);
        const float quad[] = {-1, -1, 0, 0, 1, -1, 1, 0, 1, 1, 1, 1, -1, 1, 0, 1};
        glGenBuffers(1, &vbo_);
        glBindBuffer(GL_ARRAY_BUFFER, vbo_);
        glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
        glEnableVertexAttribArray(engine::kPosition);
        glVertexAttribPointer(engine::kPosition, 2, GL_FLOAT, GL_FALSE, 16, nullptr);
        glEnableVertexAttribArray(engine::kUv);
        glVertexAttribPointer(engine::kUv, 2, GL_FLOAT, GL_FALSE, 16,
                              reinterpret_cast<const void*>(8));
        glDisableVertexAttribArray(engine::kColor);
        glVertexAttrib4f(engine::kColor, 1, 1, 1, 1);
        glDisable(GL_BLEND);
        glDisable(GL_DEPTH_TEST);
    }
    ~HandWritten() {
        for (auto p : {downsample_.id, bright_.id, blur_.id, combine_.id}) glDeleteProgram(p);
        const GLuint fbos[] = {fa_, fb_, fdest_};
        glDeleteFramebuffers(3, fbos);
        const GLuint texs[] = {src_, a_, b_, dest_};
        glDeleteTextures(4, texs);
        glDeleteBuffers(1, &vbo_);
        glDeleteVertexArrays(1, &vao_);
        // Back to what the device left bound, which it does not ask GL again.
        glUseProgram(GLuint(savedProgram_));
        glBindVertexArray(GLuint(savedVao_));
        glBindFramebuffer(GL_FRAMEBUFFER, GLuint(savedFbo_));
    }

    void frame() {
        const float step = 0.04f / 7, across = step / kW * kH;
        sampling(src_, GL_LINEAR);
        pass(fa_, w_, h_, downsample_, src_,
             [&] { glUniform4f(downsample_.offset, 1.0f / (4 * w_), 1.0f / (4 * h_), 0, 0); });
        sampling(a_, GL_NEAREST);
        pass(fb_, w_, w_, bright_, a_, [&] {
            glUniform1f(bright_.threshold, 0.8f);
            glUniform1f(bright_.intensity, 0.7f);
        });
        sampling(b_, GL_LINEAR);
        pass(fa_, w_, h_, blur_, b_, [&] { glUniform4f(blur_.offset, -across, step, 0, 0); });
        sampling(a_, GL_LINEAR);
        pass(fb_, w_, w_, blur_, a_, [&] { glUniform4f(blur_.offset, across, step, 0, 0); });
        sampling(src_, GL_NEAREST);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, b_);
        glActiveTexture(GL_TEXTURE0);
        pass(fdest_, kW, kH, combine_, src_, [&] {
            glUniform1i(combine_.bloom, 1);
            glUniform1f(combine_.minus, 0.03f);
            glUniform4f(combine_.center, 0.5f, 0.65f, 0, 0);
            glUniform1f(combine_.smoothness, 2);
            glUniform4f(combine_.color, 0, 0, 0, 1);
            glUniform1f(combine_.intensity, 1);
        });
    }

  private:
    struct Program {
        GLuint id = 0;
        GLint mvp = -1, texture = -1, offset = -1, threshold = -1, intensity = -1, bloom = -1,
              minus = -1, center = -1, smoothness = -1, color = -1;
    };
    static GLuint stage(GLenum kind, const std::string& text) {
        GLuint s = glCreateShader(kind);
        auto full = engine::completeStage(text);
        const char* p = full.c_str();
        glShaderSource(s, 1, &p, nullptr);
        glCompileShader(s);
        return s;
    }
    static Program program(const std::string& name) {
        std::ifstream in(kShaders / (name + ".glsl"));
        std::stringstream text;
        text << in.rdbuf();
        auto src = engine::parseShaderFile(text.str());
        Program p;
        p.id = glCreateProgram();
        GLuint v = stage(GL_VERTEX_SHADER, src.vertex), f = stage(GL_FRAGMENT_SHADER, src.fragment);
        glAttachShader(p.id, v);
        glAttachShader(p.id, f);
        glBindAttribLocation(p.id, engine::kPosition, "a_position");
        glBindAttribLocation(p.id, engine::kColor, "a_color");
        glBindAttribLocation(p.id, engine::kUv, "a_uv");
        glLinkProgram(p.id);
        glDeleteShader(v);
        glDeleteShader(f);
        auto at = [&](const char* n) { return glGetUniformLocation(p.id, n); };
        p.mvp = at("_MVP");
        p.texture = at("_Texture");
        p.offset = at("_Offset");
        p.threshold = at("_Threshold");
        p.intensity = at("_Intensity");
        p.bloom = at("_Bloom");
        p.minus = at("_Minus");
        p.center = at("_Center");
        p.smoothness = at("_Smoothness");
        p.color = at("_Color");
        glUseProgram(p.id);
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        glUniformMatrix4fv(p.mvp, 1, GL_FALSE, identity);
        glUniform1i(p.texture, 0);
        return p;
    }
    static GLuint texture(int w, int h, const std::uint8_t* rgba) {
        GLuint t;
        glGenTextures(1, &t);
        glBindTexture(GL_TEXTURE_2D, t);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return t;
    }
    static GLuint framebuffer(GLuint colour) {
        GLuint f;
        glGenFramebuffers(1, &f);
        glBindFramebuffer(GL_FRAMEBUFFER, f);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
        return f;
    }
    static void sampling(GLuint t, GLint filter) {
        glBindTexture(GL_TEXTURE_2D, t);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    }
    template <class F>
    void pass(GLuint fbo, int w, int h, const Program& p, GLuint source, F uniforms) {
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        const GLenum colour = GL_COLOR_ATTACHMENT0;
        glInvalidateFramebuffer(GL_FRAMEBUFFER, 1, &colour);
        glViewport(0, 0, w, h);
        glScissor(0, 0, w, h);
        glUseProgram(p.id);
        uniforms();
        glBindTexture(GL_TEXTURE_2D, source);
        glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    }

    GLint savedProgram_ = 0, savedVao_ = 0, savedFbo_ = 0;
    Program downsample_, bright_, blur_, combine_;
    GLuint src_ = 0, a_ = 0, b_ = 0, dest_ = 0, fa_ = 0, fb_ = 0, fdest_ = 0, vao_ = 0, vbo_ = 0;
    int w_ = 0, h_ = 0;
};

void handWrittenFivePasses(benchmark::State& st) {
    HandWritten peer;
    for (auto _ : st) {
        peer.frame();
        finish();
    }
}
BENCHMARK(handWrittenFivePasses)->Unit(benchmark::kMillisecond)->UseRealTime();

// Where the chain's time goes: each of its five passes alone, at its size in the chain.
void bloomPassAlone(benchmark::State& st) {
    auto& d = gl->device;
    auto A = d.createRenderTarget({320, 180, 0}), B = d.createRenderTarget({320, 320, 0});
    const char* names[] = {"Effects/BloomDownsample", "Effects/BloomBright", "Effects/BloomBlur",
                           "Effects/BloomBlur", "Effects/BloomCombine"};
    engine::Material m(d.findShader(names[st.range(0)]));
    m.setTexture("_Bloom", B);
    m.setVector("_Offset", {0.003f, 0.005f, 0, 0});
    m.setFloat("_Smoothness", 2);
    m.setFloat("_Intensity", 1);
    m.setFloat("_Threshold", 0.8f);
    engine::Texture* in[] = {gl->src.get(), A.get(), B.get(), A.get(), gl->src.get()};
    engine::RenderTarget* out[] = {A.get(), B.get(), A.get(), B.get(), gl->dest.get()};
    for (auto _ : st) {
        out[st.range(0)]->discardContents();
        d.pass(*in[st.range(0)], out[st.range(0)], &m);
        finish();
    }
}
BENCHMARK(bloomPassAlone)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->UseRealTime();

// --- the screenshot and its peer ----------------------------------------------------------

void blurredScreenshot(benchmark::State& st) {
    for (auto _ : st) {
        auto shot = ScreenShot::GenerateBlurBlendColorScreenShot(gl->camera, {0, 0, 0, 0.5f});
        finish();
        shot->release();
    }
}
BENCHMARK(blurredScreenshot)->Unit(benchmark::kMillisecond)->UseRealTime();

void cameraRenderPlusPass(benchmark::State& st) {
    auto target = gl->device.createRenderTarget({kW, kH, 24});
    for (auto _ : st) {
        gl->camera->targetTexture = target;
        target->discardContents();
        gl->camera->render();
        gl->camera->targetTexture = nullptr;
        gl->dest->discardContents();
        gl->device.pass(*target, gl->dest.get());
        finish();
    }
}
BENCHMARK(cameraRenderPlusPass)->Unit(benchmark::kMillisecond)->UseRealTime();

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
    auto shot = ScreenShot::GenerateBlurBlendColorScreenShot(gl->camera, {0, 0, 0, 0.5f});
    gl->device.writePng(dir / "ambrel-fx-bench-screenshot.png", shot.get());
    shot->release();
    gl->camera->targetTexture = gl->dest;
    gl->camera->render();
    gl->camera->targetTexture = nullptr;
    gl->device.writePng(dir / "ambrel-fx-bench-scene.png", gl->dest.get());
}

class RatioReporter : public benchmark::BenchmarkReporter {
  public:
    explicit RatioReporter(benchmark::BenchmarkReporter* inner) : inner_(inner) {}
    bool ReportContext(const Context& context) override { return inner_->ReportContext(context); }
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& r : runs) {
            const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            const bool single = r.run_type == Run::RT_Iteration && r.repetitions <= 1;
            if (median || single) times_[r.run_name.function_name] = r.GetAdjustedRealTime();
        }
        inner_->ReportRuns(runs);
    }
    void Finalize() override {
        inner_->Finalize();
        row("bloomChain", "nineTapPass", "goal <= 1.0");
        row("bloomChain", "handWrittenFivePasses", "goal <= 1.2");
        row("blurredScreenshot", "cameraRenderPlusPass", "recorded");
    }

  private:
    void row(const std::string& ours, const std::string& peer, const char* goal) {
        auto a = times_.find(ours);
        auto b = times_.find(peer);
        if (a == times_.end() || b == times_.end() || b->second <= 0) return;
        std::printf("%-20s %.2fx %-22s (%s)\n", ours.c_str(), a->second / b->second, peer.c_str(),
                    goal);
    }

    std::unique_ptr<benchmark::BenchmarkReporter> inner_;
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
    std::string repetitions = "--benchmark_repetitions=9";
    std::string interleaving = "--benchmark_enable_random_interleaving=true";
    std::string aggregates = "--benchmark_report_aggregates_only=true";
    std::vector<char*> args(argv, argv + argc);
    args.insert(args.begin() + 1, {repetitions.data(), interleaving.data(), aggregates.data()});
    int count = int(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    engine::messageLog::setStderrSink(true);
    auto owned = std::make_unique<Gl>();
    gl = owned.get();
    std::printf("%s\n", gl->device.description().c_str());
    savePictures();
    RatioReporter reporter(benchmark::CreateDefaultDisplayReporter());
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    ScreenShot::setup(nullptr, nullptr, nullptr);
    owned.reset();
    return 0;
}
