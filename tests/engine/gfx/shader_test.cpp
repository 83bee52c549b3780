// Shaders by name: the file form, folders of a package, failures kept as unsupported, the
// capability switch; global values that allocate nothing once known.
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <new>

#include "tests/engine/gfx/gl_fixture.h"
#include "tests/support/log_capture.h"

namespace {
// Checks how shader files are split into stages, how shaders are registered and looked up by name,
// and how unusable ones behave when queried or drawn with. The global new and delete are replaced
// for the whole test program, with this counter behind them, so the last test can compare it
// before and after a run of frames. The replacements only count and pass on to malloc and free.
std::atomic<long> gAllocations{0};
}
// Counts every allocation of the process, so a stretch of code can be shown to make none. Every
// plain form is replaced, so no allocation meets a release of another family.
void* operator new(std::size_t n) {
    ++gAllocations;
    // malloc may return null for zero bytes, which would look like a failure here, while new must
    // return a real pointer; hence at least one byte.
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    // Forwards to the single-object form, which does the counting, so an array is counted once.
    return ::operator new(n);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    ++gAllocations;
    // This form reports failure by returning null instead of throwing.
    return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept {
    return ::operator new(n, t);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
// Called when a constructor throws after a nothrow new.
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}

namespace gfx_test {
namespace {

TEST(ShaderFile, StagesSplitAtTheirPragmas) {
    auto s = engine::parseShaderFile(
        "// a comment\n#pragma vertex\nvoid main(){}\n  #pragma fragment\nout vec4 c;\n");
    EXPECT_EQ(s.vertex, "void main(){}\n");
    EXPECT_EQ(s.fragment, "out vec4 c;\n\n");
    // Without a vertex stage, the standard one.
    EXPECT_EQ(engine::parseShaderFile("#pragma fragment\nx\n").vertex,
              engine::kStandardVertexStage);
    EXPECT_THROW(engine::parseShaderFile("void main(){}"), std::runtime_error);
    // A stage with its own version line is left alone; others get one put in front.
    EXPECT_EQ(engine::completeStage("#version 300 es\nx"), "#version 300 es\nx");
    EXPECT_TRUE(engine::completeStage("x").starts_with("#version 300 es\n"));
}

TEST_F(GlTest, ABrokenShaderIsRegisteredUnsupportedWithItsLogAsAWarning) {
    testing_support::LogCapture logs;
    auto s = device->registerShader(
        "Test/Broken", engine::parseShaderFile("#pragma fragment\nvoid main() { oops; }\n"));
    ASSERT_TRUE(s);
    EXPECT_FALSE(s->supported());
    EXPECT_FALSE(s->compiled());
    EXPECT_NE(s->infoLog().find("oops"), std::string::npos) << s->infoLog();
    // A shader that fails to compile is still found by name, unlike an unknown one, which gives
    // null. Callers therefore have to check supported() as well as the pointer.
    EXPECT_EQ(device->findShader("Test/Broken"), s);
    EXPECT_EQ(logs.count(engine::LogKind::Warning), 1u);
    EXPECT_TRUE(logs.contains("Test/Broken"));
    EXPECT_EQ(device->findShader("Test/Absent"), nullptr);

    // Drawing with it draws nothing and breaks nothing.
    engine::Material m(s);
    // Blue first, so that a stray draw of the red texture would show.
    device->clear(true, false, {0, 0, 1, 1});
    auto src = device->createTexture(solid(2, 2, {255, 0, 0, 255}));
    device->pass(*src, nullptr, &m);
    EXPECT_TRUE(near(pixel(device->readPixels(), 5, 5), {0, 0, 255, 255}));
    EXPECT_EQ(device->stats().drawCalls, 0);
}

TEST_F(GlTest, TheCapabilitySwitchReportsNamedShadersUnsupported) {
    auto copy = device->findShader(engine::Device::kCopyShader);
    ASSERT_TRUE(copy && copy->supported());
    device->capabilities().unsupportedShaders.insert(engine::Device::kCopyShader);
    // The same shader object changes its answer without being looked up again, while compiled()
    // keeps telling how the build went.
    EXPECT_FALSE(copy->supported());
    EXPECT_TRUE(copy->compiled());
    device->capabilities().unsupportedShaders.clear();
    EXPECT_TRUE(copy->supported());
}

TEST_F(GlTest, APackageFolderRegistersShadersByTheirPaths) {
    testing_support::LogCapture logs;
    auto dir = pictureDir() / "shader-folder";
    // Leftovers from an earlier run would change the number of shaders loaded.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "UI");
    // The temporary stream is destroyed at the end of the statement, so the file is flushed and
    // closed before the folder is read.
    std::ofstream(dir / "UI" / "Plain.glsl")
        << "#pragma fragment\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n";
    std::ofstream(dir / "Bad.glsl") << "no stages here\n";
    std::ofstream(dir / "notes.txt") << "not a shader\n";
    EXPECT_EQ(device->loadShaderFolder(dir), 1);
    auto s = device->findShader("UI/Plain");
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->supported()) << s->infoLog();
    // A file that cannot be split into stages is not registered at all, in contrast to one that
    // splits but fails to compile.
    EXPECT_EQ(device->findShader("Bad"), nullptr);
    EXPECT_TRUE(logs.contains("Bad.glsl"));
    EXPECT_EQ(device->loadShaderFolder(dir / "missing"), 0);
}

TEST_F(GlTest, TwelveGlobalValuesAFrameAllocateNothing) {
    auto& g = device->globals();
    const char* names[12] = {"_A0", "_A1", "_A2", "_A3", "_A4",  "_A5",
                             "_A6", "_A7", "_A8", "_A9", "_A10", "_A11"};
    // Sets four values of each type: floats at 0, 3, 6 and 9, vectors at 1, 4, 7 and 10, colors at
    // the rest.
    auto frame = [&](float k) {
        for (int i = 0; i < 12; ++i) {
            if (i % 3 == 0) g.setFloat(names[i], k);
            if (i % 3 == 1) g.setVector(names[i], {k, k, k, k});
            if (i % 3 == 2) g.setColor(names[i], {k, 0, 0, 1});
        }
    };
    frame(0);  // the first frame may make the names
    long before = gAllocations.load();
    for (int f = 1; f <= 100; ++f) frame(float(f));
    // 100 frames of 12 values make 1200 calls without one allocation. The counter is process-wide,
    // so an allocation on another thread would count too.
    EXPECT_EQ(gAllocations.load() - before, 0);
    // The last frame passed 100, so the calls did store their values.
    EXPECT_FLOAT_EQ(g.getFloat("_A0"), 100);
    EXPECT_FLOAT_EQ(g.getColor("_A2").r, 100);
}

}  // namespace
}  // namespace gfx_test
