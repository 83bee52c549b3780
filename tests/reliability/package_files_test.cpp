// A package's pictures, fonts and templates are outside input once a hot update can replace
// them: each hostile file is refused with its name and a reason, in bounded memory, without
// blocking the main thread.
#include <gmock/gmock.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "engine/canvas/bind/wrap_canvas.h"
#include "engine/lua/state.h"
#include "engine/platform/utf8_path.h"
#include "tests/support/canvas_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/files.h"
#include "tests/support/log_capture.h"
#include "tests/support/resident_memory.h"

using ::testing::HasSubstr;
namespace fs = std::filesystem;

namespace {

// A PNG of w x h transparent RGBA pixels: a few hundred kilobytes declare a picture of hundreds
// of megabytes.
void writeBlankPng(const fs::path& file, int w, int h) {
    testing_support::runOrThrow(
        {"python3", "-c",
         "import struct, sys, zlib\n"
         "w, h = int(sys.argv[2]), int(sys.argv[3])\n"
         "def chunk(t, d):\n"
         "    return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d))\n"
         "z, row, body = zlib.compressobj(9), bytes(1 + 4 * w), []\n"
         "for _ in range(h): body.append(z.compress(row))\n"
         "body.append(z.flush())\n"
         "png = b'\\x89PNG\\r\\n\\x1a\\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 6, 0, "
         "0, 0))\n"
         "png += chunk(b'IDAT', b''.join(body)) + chunk(b'IEND', b'')\n"
         "open(sys.argv[1], 'wb').write(png)",
         file.string(), std::to_string(w), std::to_string(h)});
}

class PackageFiles : public canvas_test::CanvasTest {
  protected:
    fs::path root;
    std::unique_ptr<engine::lua::State> state;

    void SetUp() override {
        CanvasTest::SetUp();
        root = fs::temp_directory_path() / ("ambrel-package-files-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "templates");
        world->setResourceRoot(root);
        engine::canvas::installCanvasBindings();
        state = std::make_unique<engine::lua::State>();
    }
    void TearDown() override {
        state.reset();
        CanvasTest::TearDown();
        fs::remove_all(root);
    }
    // The error of `code` run protected, or "" when it ran.
    std::string errorOf(const std::string& code) {
        auto r = state->doString("local ok, e = pcall(function() " + code +
                                 " end) return ok and '' or tostring(e)");
        return r.at(0).asString();
    }
    static double startPeak() {
        testing_support::resetPeakResident();
        return double(testing_support::residentKiB()) / 1024;
    }
    static double peakMiB() { return double(testing_support::peakResidentKiB()) / 1024; }
};

// 6000x6000 is 137 MiB decoded and once cost several times that at its peak; it is refused by
// its header now, while a picture within the budget still loads.
TEST_F(PackageFiles, APictureOverThePixelBudgetIsRefusedBeforeItIsDecoded) {
    writeBlankPng(root / "huge.png", 6000, 6000);
    writeBlankPng(root / "fine.png", 300, 200);
    const double start = startPeak();
    EXPECT_THAT(errorOf("engine.Sprite.Load('huge.png')"),
                HasSubstr("huge.png': a picture of 6000x6000 is more than the 16777216 pixels"));
    const double grew = peakMiB() - start;
    RecordProperty("peak_growth_mib", std::to_string(grew));
    if (testing_support::kMemoryMeasurable) {
        EXPECT_LT(grew, 16) << "MiB";
    }
    auto r = state->doString("local s = engine.Sprite.Load('fine.png') return s.width, s.height");
    EXPECT_EQ(r.at(0).asNumber(), 300);
    EXPECT_EQ(r.at(1).asNumber(), 200);
}

}  // namespace

// Names that are no pictures or fonts, and template paths out of the package: each call fails at
// once with the name and the reason (a FIFO once held the main thread until a writer came,
// /dev/zero filled the memory).
TEST_F(PackageFiles, SpecialFilesAndPathsOutOfThePackageAreRefusedAtOnce) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no FIFOs and no /dev/zero";
#else
    const std::string fifo = (root / "fifo.png").string(), fontFifo = (root / "fifo.ttf").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(fontFifo.c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", root / "zero.ttf");
    testing_support::writeFile(root / "outside.json", R"({"name": "outside"})");
    struct Case {
        std::string code, says;
    };
    const Case cases[] = {
        {"engine.Sprite.Load('/dev/zero')", "is a device, not a file: /dev/zero"},
        {"engine.Sprite.Load('fifo.png')", "is a FIFO, not a file: " + fifo},
        {"engine.Font.Load('fifo.ttf')", "is a FIFO, not a file: " + fontFifo},
        {"engine.Font.Load('zero.ttf')",
         "is a device, not a file: " + (root / "zero.ttf").string()},
        {"engine.Templates.Instantiate('" + (root / "outside").string() + "')",
         "template '" + (root / "outside").string() + "' is not a path inside the package"},
        {"engine.Templates.Instantiate('../outside')",
         "template '../outside' is not a path inside the package"},
    };
    for (const auto& c : cases) EXPECT_THAT(errorOf(c.code), HasSubstr(c.says)) << c.code;
#endif
}

// `depth` objects, each the only child of the one before, named `name` and a number.
std::string nestedTemplate(int depth, const std::string& name) {
    std::string out;
    for (int i = 0; i < depth; ++i)
        out += R"({"name": ")" + name + std::to_string(i) + R"(", "children": [)";
    out += R"({"name": "leaf"})";
    for (int i = 0; i < depth; ++i) out += "]}";
    return out;
}

// 50,000 levels once overflowed the stack while being read, and 3,000 levels of long names
// passed 4 GB (a path string kept per level); both are refused by the depth limit now, in little
// memory, as is a field nested as deep, while a template at the limit still loads with its
// whole path.
TEST_F(PackageFiles, TemplatesNestNoDeeperThanTheLimit) {
    struct Case {
        const char* file;
        int depth;
        std::string name;
    };
    const Case deep[] = {{"deep", 50000, "n"}, {"long", 3000, std::string(1000, 'x')}};
    for (const auto& c : deep) {
        testing_support::writeFile(root / "templates" / (std::string(c.file) + ".json"),
                                   nestedTemplate(c.depth, c.name));
        const double start = startPeak();
        EXPECT_THAT(errorOf(std::string("engine.Templates.Instantiate('") + c.file + "')"),
                    HasSubstr(": objects nest more than 256 levels deep"))
            << c.file;
        const double grew = peakMiB() - start;
        RecordProperty(std::string("peak_growth_mib_") + c.file, std::to_string(grew));
        if (testing_support::kMemoryMeasurable) {
            EXPECT_LT(grew, 128) << c.file << ", MiB";
        }
    }
    // A field nested as deep overflowed the stack too, when it was copied.
    const std::string deepField(100000, '[');
    testing_support::writeFile(
        root / "templates/field.json",
        R"({"name": "f", "components": [{"type": "RectTransform", "pivot": )" + deepField +
            std::string(100000, ']') + "}]}");
    EXPECT_THAT(errorOf("engine.Templates.Instantiate('field')"),
                HasSubstr("field.json: RectTransform.pivot: the value nests more than 64 levels"));

    // And one too large to read whole.
    std::ofstream(root / "templates/vast.json").close();
    fs::resize_file(root / "templates/vast.json", std::uintmax_t(100) << 20);  // sparse
    EXPECT_THAT(errorOf("engine.Templates.Instantiate('vast')"),
                HasSubstr("vast.json is larger than the 67108864 bytes a scene or template"));

    testing_support::writeFile(root / "templates/edge.json", nestedTemplate(255, "e"));
    auto r = state->doString(R"(
        local go = engine.Templates.Instantiate('edge')
        local path = {}
        for i = 1, 254 do path[i] = 'e' .. i end
        path[255] = 'leaf'
        return engine.Templates.Find(go, table.concat(path, '/')) ~= nil)");
    EXPECT_TRUE(r.at(0).asBool());
}

// A 200 MB shader file once loaded at 1.27 GB; it is skipped by its size now, with a warning
// naming it, and the package's other shaders still register.
TEST_F(PackageFiles, AShaderFileOverTheBoundIsSkippedByItsSize) {
    testing_support::LogCapture log;
    testing_support::writeFile(root / "shaders/UI/Fine.glsl",
                               "#pragma fragment\nout vec4 c;\nvoid main() { c = vec4(1); }\n");
    std::ofstream(root / "shaders/Huge.glsl").close();
    fs::resize_file(root / "shaders/Huge.glsl", std::uintmax_t(200) << 20);  // sparse
    const double start = startPeak();
    EXPECT_EQ(device->loadShaderFolder(root / "shaders"), 1);
    const double grew = peakMiB() - start;
    RecordProperty("peak_growth_mib", std::to_string(grew));
    if (testing_support::kMemoryMeasurable) {
        EXPECT_LT(grew, 16) << "MiB";
    }
    EXPECT_TRUE(device->findShader("UI/Fine"));
    EXPECT_FALSE(device->findShader("Huge"));
    // Named as the system spells it, with its own separators.
    EXPECT_TRUE(log.contains(engine::utf8FromPath(root / "shaders" / "Huge.glsl")));
    EXPECT_TRUE(log.contains("1048576"));
}

// Render targets made and dropped without Release, as a script's effect might each frame: the
// Lua heap barely grows, so only the pixels they hold can tell the collector to run. Once they
// piled up (3.76 GB by frame 500 at 1280x720); now the collector frees them as it goes.
TEST_F(PackageFiles, DroppedRenderTargetsAreCollectedInBoundedMemory) {
    state->doString("collectgarbage() collectgarbage()");
    const double start = startPeak();
    state->doString(R"(
        for i = 1, 400 do
            local t = engine.RenderTarget.New(640, 360)
            t:DiscardContents()
        end)");
    const double grew = peakMiB() - start;
    RecordProperty("peak_growth_mib", std::to_string(grew));
    if (!testing_support::kMemoryMeasurable)
        GTEST_SKIP() << "resident memory means nothing under a sanitizer (or on Windows)";
    // 400 of them hold 352 MiB; a few dozen alive at a time is the collector keeping pace.
    EXPECT_LT(grew, 96) << "MiB";
}
