// What a fetch refuses (sources that are not regular files, bodies over the in-memory bound,
// writes the disk will not take) and what it streams (a fetch into a file, from every source).
#include <gmock/gmock.h>
#include <sys/stat.h>

#include <fstream>

#include "engine/io/digest.h"
#include "engine/io/file.h"
#include "tests/engine/io/fetch_fixture.h"
#include "tests/engine/io/io_fixture.h"
#include "tests/support/file_size_limit.h"

using engine::IoErrorKind;
using ::testing::HasSubstr;
using ::testing::StartsWith;
namespace fs = std::filesystem;

namespace {

class FetchBounds : public io_test::FetchTest {
  protected:
    io_test::TempDir dir;

    engine::FetchResult fetchFileNow(const std::string& url, const std::string& path,
                                     const engine::FetchOptions& o = {}) {
        std::optional<engine::FetchResult> got;
        auto body = [&]() -> engine::Task { got = co_await engine::fetchToFile(url, path, o); };
        engine::TaskRef task = host.startTask(body());
        for (int i = 0; i < 3000 && !got; ++i) {
            engine::waitForNetwork(0.02);
            engine.step(0.01);
        }
        if (!got) {
            task.stop();
            ADD_FAILURE() << "fetch of " << url << " did not finish";
            return {};
        }
        return std::move(*got);
    }
    void writeBytes(const std::string& name, std::size_t n) {
        std::ofstream(dir / name, std::ios::binary) << std::string(n, 'b');
    }
};

// A FIFO nobody writes to, a device without end, a folder: each is refused at once by its type,
// with a text naming it, on every road that reads a local file.
TEST_F(FetchBounds, OnlyRegularFilesAreRead) {
    fs::create_directories(dir.path() / "folder");
    struct Case {
        std::string path;
        std::string says;
    };
    std::vector<Case> cases = {{dir / "folder", "is a directory, not a file: "}};
#ifdef _WIN32
    // No FIFOs there; its devices are names in every folder, with any extension.
    cases.push_back({dir / "NUL", "is a device, not a file: "});
    cases.push_back({dir / "con.txt", "is a device, not a file: "});
#else
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    cases.push_back({dir / "fifo", "is a FIFO, not a file: "});
    cases.push_back({"/dev/zero", "is a device, not a file: "});
#endif
    for (auto& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string says = c.says + c.path;
        for (const std::string& url : {c.path, "file://" + c.path}) {
            auto r = fetchNow(url);
            EXPECT_EQ(r.errorKind, IoErrorKind::NotAFile);
            EXPECT_EQ(r.error, says);
            auto f = fetchFileNow(url, dir / "out");
            EXPECT_EQ(f.errorKind, IoErrorKind::NotAFile);
            EXPECT_EQ(f.error, says);
            EXPECT_FALSE(fs::exists(dir / "out"));
        }
        try {
            engine::readFile(c.path);
            ADD_FAILURE() << "read";
        } catch (const engine::IoError& e) {
            EXPECT_EQ(e.what(), says);
        }
        EXPECT_THROW(engine::md5File(c.path), engine::IoError);
        auto jar = fetchNow("jar:file://" + c.path + "!/a");
        EXPECT_EQ(jar.errorKind, IoErrorKind::NotAFile);
        EXPECT_THAT(jar.error, HasSubstr(c.path));
    }
    // The write side: a device or FIFO where the file should go is left as it is, and on
    // Windows never opened (writing would reach the port).
    writeBytes("src.bin", 10);
#ifdef _WIN32
    for (const std::string& target : {dir / "nul", dir / "COM1.log"}) {
        auto f = fetchFileNow(dir / "src.bin", target);
        EXPECT_EQ(f.errorKind, IoErrorKind::Write);
        EXPECT_EQ(f.error, "is not a regular file, cannot write to it: " + target);
    }
#else
    // The device behind a link, so that a fault here could only ever remove the link.
    fs::create_symlink("/dev/null", dir.path() / "null");
    for (const std::string& target : {dir / "fifo", dir / "null"}) {
        auto f = fetchFileNow(dir / "src.bin", target);
        EXPECT_EQ(f.errorKind, IoErrorKind::Write);
        EXPECT_EQ(f.error, "is not a regular file, cannot write to it: " + target);
        EXPECT_TRUE(fs::exists(fs::symlink_status(target)));
    }
#endif
}

TEST_F(FetchBounds, AFetchIntoMemoryHoldsAtMostItsBound) {
    EXPECT_EQ(engine::FetchOptions{}.maxBytes, std::uint64_t(64) << 20);
    io_test::HttpServer server({"--root", dir.path().string()});
    writeBytes("exact.bin", 1000);
    writeBytes("over.bin", 1001);
    io_test::runOrThrow({"zip", "-q", dir / "pkg.zip", "exact.bin", "over.bin"}, dir.path());
    engine::FetchOptions o;
    o.maxBytes = 1000;
    const std::string jar = "jar:file://" + dir / "pkg.zip" + "!/";
    for (const std::string& url :
         {dir / "exact.bin", jar + "exact.bin", server.url("/bytes/1000")}) {
        auto r = fetchNow(url, o);
        EXPECT_TRUE(r.ok()) << url << ": " << r.error;
        EXPECT_EQ(r.bytes.size(), 1000u) << url;
    }
    for (const std::string& url : {dir / "over.bin", jar + "over.bin", server.url("/bytes/1001"),
                                   server.url("/unsized"), server.url("/endless")}) {
        auto r = fetchNow(url, o);
        EXPECT_EQ(r.errorKind, IoErrorKind::TooLarge) << url << ": " << r.error;
        EXPECT_THAT(r.error, HasSubstr("1000 bytes")) << url;
        EXPECT_TRUE(r.bytes.empty()) << url;
    }
}

// The body goes to disk as it comes, whatever the in-memory bound; a fetch that fails or is
// cancelled leaves no file.
TEST_F(FetchBounds, AFetchIntoAFileStreamsFromEverySourceAndLeavesNothingWhenItFails) {
    const auto& served = io_test::servedFiles();
    io_test::HttpServer server({"--root", served.path().string()});
    io_test::runOrThrow({"zip", "-q", "-0", dir / "pkg.zip", "big.bin"}, served.path());
    const auto size = fs::file_size(served / "big.bin");
    const auto want = engine::md5File(served / "big.bin");
    engine::FetchOptions tiny;
    tiny.maxBytes = 1;
    for (const std::string& url :
         {served / "big.bin", "jar:file://" + dir / "pkg.zip" + "!/big.bin",
          server.url("/big.bin")}) {
        SCOPED_TRACE(url);
        fs::remove(dir / "out");
        auto r = fetchFileNow(url, dir / "out", tiny);
        ASSERT_TRUE(r.ok()) << r.error;
        EXPECT_TRUE(r.bytes.empty());
        EXPECT_EQ(r.savedBytes, size);
        EXPECT_EQ(engine::md5File(dir / "out"), want);
    }
    // A failed request removes what it began; a local source that is not there touches nothing.
    auto failed = fetchFileNow(server.url("/status/404"), dir / "out");
    EXPECT_EQ(failed.errorKind, IoErrorKind::HttpStatus);
    EXPECT_FALSE(fs::exists(dir / "out"));
    writeBytes("out", 3);
    EXPECT_EQ(fetchFileNow(dir / "missing.bin", dir / "out").errorKind, IoErrorKind::NotFound);
    EXPECT_EQ(fs::file_size(dir / "out"), 3u);
    // Cancelled half way: its task's component goes while the server holds the rest back.
    auto body = [&]() -> engine::Task {
        co_await engine::fetchToFile(server.url("/stall-body"), dir / "held");
    };
    host.startTask(body());
    for (int i = 0; i < 500 && !fs::exists(dir / "held"); ++i) engine.step(0.01);
    EXPECT_TRUE(fs::exists(dir / "held"));
    host.destroy();
    engine.step(0.01);
    EXPECT_FALSE(fs::exists(dir / "held"));
}

// A file-size limit stands in for a full disk: the same write fails, with EFBIG in place of
// ENOSPC. The fetch fails with the file's name and the system's reason, and removes the piece.
TEST_F(FetchBounds, AWriteTheDiskRefusesIsTheFetchsFailure) {
    if (!testing_support::kFileSizeLimitAvailable)
        GTEST_SKIP() << testing_support::kNoFileSizeLimit;
    const auto& served = io_test::servedFiles();
    io_test::HttpServer server({"--root", served.path().string()});
    testing_support::FileSizeLimit limit(1 << 20);
    for (const std::string& url : {served / "big.bin", server.url("/big.bin")}) {
        SCOPED_TRACE(url);
        auto r = fetchFileNow(url, dir / "out");
        EXPECT_EQ(r.errorKind, IoErrorKind::Write);
        EXPECT_EQ(r.error, "cannot write " + dir / "out" + ": File too large");
        EXPECT_EQ(r.savedBytes, 0u);
        EXPECT_FALSE(fs::exists(dir / "out"));
    }
}

}  // namespace
