// Hostile sources and a full disk on the roads the scripts take (FileLoaderManager, FileLoader,
// Util), against the test HTTP server, with the player's memory measured.
#include <gmock/gmock.h>
#include <sys/stat.h>

#include "engine/io/fetch.h"
#include "src/provision/file_loader.h"
#include "tests/support/chain_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/files.h"
#include "tests/support/http_server.h"
#include "tests/support/resident_memory.h"
#include "tests/support/temp_dir.h"

using namespace chain_test;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing_support::readFile;

namespace {

class FetchRoads : public ChainTest {
  protected:
    testing_support::TempDir served;
    std::unique_ptr<testing_support::HttpServer> server;
    fs::path dl;

    void SetUp() override {
        ChainTest::SetUp();
        server = std::make_unique<testing_support::HttpServer>(
            std::vector<std::string>{"--root", served.path().string()});
        startPlatform(engine::RuntimePlatform::IPhone);
        engine->loadScene("InitScene");
        ASSERT_TRUE(runUntilStarted());
        dl = root / "dl";
        fs::create_directories(dl);
        lua("got = {}\nfunction record(...) got[#got + 1] = table.concat({...}, '|') end\n"
            "function gotAt(i) return got[i] end\nfunction gotCount() return #got end\n"
            "m = FileLoaderManager.New(" +
            luaPath(dl) + ")");
    }
    void TearDown() override {
        server.reset();
        ChainTest::TearDown();
    }
    void lua(const std::string& code) { host()->LuaDoString(code); }
    std::string url(const std::string& path) { return server->url("/" + path); }
    // Runs frames until the scripts recorded `n` callbacks or the loader's task ended with an
    // exception (network time is real).
    std::vector<std::string> waitFor(int n) {
        for (int i = 0; i < 20000 && script("gotCount").asInt() < n &&
                        log.count(engine::LogKind::Exception) == 0;
             ++i) {
            engine::waitForNetwork(0.01);
            engine->step(0.01);
        }
        std::vector<std::string> out;
        for (int i = 1; i <= script("gotCount").asInt(); ++i)
            out.push_back(script("gotAt", {i}).asString());
        return out;
    }
    std::vector<std::string> exceptions() const {
        std::vector<std::string> out;
        for (auto& e : log.entries())
            if (e.kind == engine::LogKind::Exception) out.push_back(e.text);
        return out;
    }
    // The resident size now, with the kernel's peak set back to it (MiB).
    static double startPeak() {
        testing_support::resetPeakResident();
        return double(testing_support::residentKiB()) / 1024;
    }
    static double peakMiB() { return double(testing_support::peakResidentKiB()) / 1024; }
};

// A body that never ends, through the scripts' text fetch: it fails at the 64 MiB bound, the
// script hears of it, and the player's peak stays near that bound (it once grew past 700 MB).
TEST_F(FetchRoads, EndlessBodyThroughTheTextFetchStopsAtTheBound) {
    const double start = startPeak();
    lua("m:LoadWWWText('" + url("endless") + "', record, 't')");
    EXPECT_THAT(waitFor(1), ElementsAre("1|t"));
    EXPECT_TRUE(log.contains(url("endless") +
                             "the body is larger than the 67108864 bytes a fetch into memory"));
    const double grew = peakMiB() - start;
    RecordProperty("peak_growth_mib", std::to_string(grew));
    if (testing_support::kMemoryMeasurable) {
        EXPECT_LT(grew, 96) << "MiB";
    }
}

// 100 MiB through the scripts' download: it streams to disk, so the peak barely moves.
TEST_F(FetchRoads, HundredMegabyteDownloadStreamsToDisk) {
    constexpr std::int64_t kSize = 100 << 20;
    const double start = startPeak();
    lua("m:DownloadFile('" + url("bytes/" + std::to_string(kSize)) +
        "', 'big.bin', record, 'd', record)");
    EXPECT_THAT(waitFor(1), ElementsAre("1|d|1|" + std::to_string(kSize)));
    const double grew = peakMiB() - start;
    RecordProperty("peak_growth_mib", std::to_string(grew));
    if (testing_support::kMemoryMeasurable) {
        EXPECT_LT(grew, 16) << "MiB";
    }
    EXPECT_EQ(fs::file_size(dl / "big.bin"), std::uintmax_t(kSize));
    EXPECT_FALSE(fs::exists(dl / "big.bin_tempfile"));
}

// A full disk (a file-size limit, see file_size_limit.h) on every road that writes: each says
// which file and why, keeps the old file, and leaves no piece behind.
TEST_F(FetchRoads, AFullDiskIsReportedOnEveryRoadThatWrites) {
    if (!testing_support::kFileSizeLimitAvailable)
        GTEST_SKIP() << testing_support::kNoFileSizeLimit;
    testing_support::runOrThrow(
        {"python3", "-c",
         "import sys, zipfile\n"
         "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
         "    z.writestr('inside.bin', bytes(3 << 20))",
         (dl / "big.zip").string()});
    std::ofstream(dl / "f.bin") << "old";
    std::ofstream(dl / "p.bin") << "old";
    const std::string big = url("bytes/" + std::to_string(3 << 20));
    testing_support::FileSizeLimit limit(1 << 20);

    // The frame-task download: the saving failed, so the task ends with it and calls nothing.
    lua("m:DownloadFile('" + big + "', 'f.bin', record, 'f', record)");
    EXPECT_TRUE(waitFor(1).empty());
    ASSERT_EQ(exceptions().size(), 1u);
    EXPECT_THAT(exceptions()[0],
                HasSubstr("cannot write " + (dl / "f.bin").string() + "_tempfile: File too large"));
    EXPECT_EQ(readFile(dl / "f.bin"), "old");
    EXPECT_FALSE(fs::exists(dl / "f.bin_tempfile"));

    // The blocking download: the fail callback gets the same reason.
    lua("FileLoader.New():DownloadFileWithProgress('" + big + "', " + luaPath(dl / "p.bin") +
        ", record, 'p', record)");
    EXPECT_THAT(waitFor(1), ElementsAre("1|p|cannot write " + (dl / "p.bin").string() +
                                        "_tempfile: File too large"));
    EXPECT_EQ(readFile(dl / "p.bin"), "old");

    // Unpacking: the error reaches the script.
    lua("okZip, errZip = pcall(m.UnZipResource, m, 'big.zip', " + luaPath(dl / "big.zip") + ", " +
        luaString(dl.string() + "/") + ", record, 'u', false)");
    EXPECT_FALSE(global("okZip").asBool());
    EXPECT_THAT(global("errZip").asString(),
                HasSubstr("cannot write " + (dl / "inside.bin").string() + ": File too large"));
    EXPECT_FALSE(fs::exists(dl / "inside.bin"));
}

// Local names that are no files: every road refuses them at once by their type and names them;
// none blocks the main thread or reads without end.
TEST_F(FetchRoads, FifosDevicesAndFoldersNeverBlockAScript) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no FIFOs and no /dev/zero (its device names: engine_io_test)";
#else
    const std::string fifo = (dl / "fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    lua("m:LoadWWWText('file://" + fifo +
        "', record, 't')\n"
        "m:DownloadFile('/dev/zero', 'zero.bin', record, 'z', record)\n"
        "okText, errText = pcall(Ambrel.Util.GetFileText, '" +
        fifo +
        "')\n"
        "okZip, errZip = pcall(m.UnZipResource, m, 'fifo', '" +
        fifo + "', '', record, 'u')");
    EXPECT_THAT(waitFor(2),
                ::testing::UnorderedElementsAre("1|t", "1|z|is a device, not a file: /dev/zero"));
    EXPECT_TRUE(log.contains("file://" + fifo + "is a FIFO, not a file: " + fifo));
    EXPECT_FALSE(fs::exists(dl / "zero.bin_tempfile"));
    EXPECT_FALSE(global("okText").asBool());
    EXPECT_THAT(global("errText").asString(), HasSubstr("is a FIFO, not a file: " + fifo));
    EXPECT_FALSE(global("okZip").asBool());
    EXPECT_THAT(global("errZip").asString(), HasSubstr(fifo));
#endif
}

}  // namespace
