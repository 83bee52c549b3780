// Fetches of files and of entries inside a zip package, awaited by frame tasks.
#include <gmock/gmock.h>

#include <fstream>

#include "engine/io/copy_over.h"
#include "engine/io/file.h"
#include "tests/engine/io/fetch_fixture.h"
#include "tests/engine/io/io_fixture.h"

using engine::IoErrorKind;
using io_test::fixtures;
using io_test::readBytes;

// Fetches local files and zip entries, and checks how paths are read, how failures are worded, how
// bytes turn into text or pictures, and when the awaiting task resumes. Most tests go through
// fetchNow. The last two start tasks and step the engine by hand, because they depend on the exact
// frame. The fixture folder is shared by the whole test binary, so tests that write files do so in
// a temporary folder of their own.
class FetchLocal : public io_test::FetchTest {};

TEST_F(FetchLocal, FilePathsAndFileUrlsWithAnyNumberOfSlashesReachTheSameFile) {
    const std::string abs = fixtures() / "tree/说明.txt";  // begins with "/"
    const auto want = readBytes(engine::pathFromUtf8(abs));
    for (const std::string& url :
         std::vector<std::string>{abs, "file:" + abs, "file:/" + abs, "file://" + abs,
                                  "file:///" + abs, "FILE://" + abs}) {
        auto r = fetchNow(url);
        EXPECT_TRUE(r.ok()) << url << ": " << r.error;
        EXPECT_EQ(r.bytes, want) << url;
        // The literal text guards against both readers returning the same wrong bytes.
        EXPECT_EQ(r.text(), "正在解包文件\n") << url;
        // The result carries the URL exactly as it was asked for, not a normalised path.
        EXPECT_EQ(r.url, url);
    }
}

TEST_F(FetchLocal, ReadsEntriesOutOfAZipPackageThroughJarUrls) {
    const std::string apk = fixtures() / "app.apk";
    const std::string assets = "jar:file://" + apk + "!/assets";  // as the platform reports it

    auto list = fetchNow(assets + "/files.txt");
    ASSERT_TRUE(list.ok()) << list.error;
    // The "\r\n" must survive: an entry's line ends are not translated.
    EXPECT_EQ(list.text(), "lua/a.lua|1|abc\r\n");
    EXPECT_EQ(fetchNow(assets + "/lua/a.lua").text(), "return 1\n");
    EXPECT_EQ(fetchNow("jar:file:" + apk + "!/assets/lua/a.lua").text(), "return 1\n");

    auto picture = fetchNow(assets + "/loading1.jpg");
    ASSERT_TRUE(picture.ok()) << picture.error;
    EXPECT_EQ(picture.bytes, readBytes(fixtures() / "loading1.jpg"));
}

TEST_F(FetchLocal, APackageReplacedOnDiskIsReadAfresh) {
    io_test::TempDir dir;
    const std::string pkg = dir / "pkg.apk";
    std::filesystem::copy_file(fixtures() / "app.apk", pkg);
    // This first fetch matters: it has the package opened and read before the file changes
    // underneath.
    EXPECT_EQ(fetchNow("jar:file://" + pkg + "!/assets/lua/a.lua").text(), "return 1\n");
    // Copied over in place while the facility still holds the first one open.
    engine::copyFileOver(engine::pathFromUtf8(fixtures() / "mixed.zip"), engine::pathFromUtf8(pkg));
    EXPECT_EQ(fetchNow("jar:file://" + pkg + "!/dir/sub/deep.txt").text(), "two folders down\n");
    // The old entry must be gone too. Finding it would mean that the first package's listing was
    // still in use.
    EXPECT_EQ(fetchNow("jar:file://" + pkg + "!/assets/lua/a.lua").errorKind,
              IoErrorKind::NotFound);
}

TEST_F(FetchLocal, FailuresComeBackAsDistinctErrorTexts) {
    const std::string apk = fixtures() / "app.apk";
    struct Case {
        std::string url;
        IoErrorKind kind;
        std::string says;
    } cases[] = {
        {"file:///no/such/file.txt", IoErrorKind::NotFound, "file not found: /no/such/file.txt"},
        {fixtures() / "missing.jpg", IoErrorKind::NotFound, "file not found"},
        {fixtures() / "tree", IoErrorKind::NotAFile,
         "is a directory, not a file: " + fixtures() / "tree"},
        {"jar:file://" + apk + "!/assets/none.lua", IoErrorKind::NotFound,
         "no entry \"assets/none.lua\" in zip package " + apk},
        {"jar:file://" + fixtures() / "not_a_zip.zip" + "!/a", IoErrorKind::NotZip,
         "not a zip archive"},
        {"jar:file:///no/app.apk!/assets/a", IoErrorKind::NotFound, "/no/app.apk"},
        {"jar:file://" + apk, IoErrorKind::BadUrl, "names no entry"},
        {"ftp://127.0.0.1/file", IoErrorKind::BadUrl, "unsupported URL scheme \"ftp:\""},
        {"", IoErrorKind::BadUrl, "empty"},
    };
    // Each failure must have the right kind, carry its telling text and leave no bytes behind.
    for (auto& c : cases) {
        auto r = fetchNow(c.url);
        EXPECT_FALSE(r.ok()) << c.url;
        EXPECT_EQ(r.errorKind, c.kind) << c.url << ": " << r.error;
        EXPECT_NE(r.error.find(c.says), std::string::npos) << r.error;
        EXPECT_TRUE(r.bytes.empty());
    }
}

TEST_F(FetchLocal, PicturesDecodeToRgbaTextures) {
    auto png = fetchNow(fixtures() / "picture.png").image();
    ASSERT_EQ(png.width, 3);
    ASSERT_EQ(png.height, 2);
    // Four bytes per pixel make 24 in all. Pixel (2, 1) starts at (1 * 3 + 2) * 4 = 20, so the
    // check below reads bytes 20 to 23, the last pixel.
    ASSERT_EQ(png.rgba.size(), 3u * 2 * 4);
    // pixel (x=2, y=1) is (200, 200, 50, 255): rows top first
    EXPECT_THAT(std::vector<int>(png.rgba.begin() + (1 * 3 + 2) * 4,
                                 png.rgba.begin() + (1 * 3 + 2) * 4 + 4),
                testing::ElementsAre(200, 200, 50, 255));

    // The / binds tighter than +, so the package path is joined first and the URL parts are then
    // put around it.
    auto jpg = fetchNow("jar:file://" + fixtures() / "app.apk" + "!/assets/loading1.jpg").image();
    ASSERT_EQ(jpg.width, 16);
    ASSERT_EQ(jpg.height, 8);
    // JPEG is lossy, so colours may be off by up to 8. It stores no alpha, so that must be exactly
    // 255.
    EXPECT_NEAR(jpg.rgba[0], 200, 8);
    EXPECT_NEAR(jpg.rgba[1], 30, 8);
    EXPECT_EQ(jpg.rgba[3], 255);

    // A file that is no picture and a fetch that failed both give an empty image, so callers can
    // test for empty without catching anything.
    EXPECT_TRUE(fetchNow(fixtures() / "tree/说明.txt").image().empty());
    EXPECT_TRUE(fetchNow(fixtures() / "missing.png").image().empty());
}

TEST_F(FetchLocal, TextHonoursAByteOrderMark) {
    io_test::TempDir dir;
    // The length of 6 is given because the text holds a zero byte. After the mark FF FE come 41 00
    // for "A" and 2D 4E, which is U+4E2D. The literal is split so that "A" is not taken as another
    // hex digit of \xFE.
    std::ofstream(dir / "le.txt", std::ios::binary) << std::string(
        "\xFF\xFE"
        "A\0-N",
        6);
    // C3 opens a two-byte sequence that never ends, so it must come back as U+FFFD, which is EF BF
    // BD in UTF-8.
    std::ofstream(dir / "bad.txt", std::ios::binary) << "ok\xC3";
    EXPECT_EQ(fetchNow(dir / "le.txt").text(), "A中");
    EXPECT_EQ(fetchNow(dir / "bad.txt").text(), "ok\xEF\xBF\xBD");
}

TEST_F(FetchLocal, TheAwaitingTaskResumesInALaterFrameThroughTheScheduler) {
    const std::string file = fixtures() / "tree/说明.txt";
    std::vector<unsigned long long> frames;
    auto body = [&]() -> engine::Task {
        frames.push_back(engine.time().frameCount);
        auto r = co_await engine::fetch(file);
        EXPECT_TRUE(r.ok());
        frames.push_back(engine.time().frameCount);
    };
    // Started outside a frame (a creation step before the loop runs): resumes in the first.
    host.startTask(body());
    // startTask runs the body up to its first co_await at once, so the first count is noted before
    // any frame.
    EXPECT_EQ(frames.size(), 1u);
    engine.step(0.01);
    EXPECT_THAT(frames, testing::ElementsAre(0, 1));

    // Started inside an update, before that frame's tasks step: still not in the same frame.
    frames.clear();
    host.onUpdate = [&] {
        host.onUpdate = nullptr;
        host.startTask(body());
    };
    engine.step(0.01);
    EXPECT_THAT(frames, testing::ElementsAre(2));
    engine.step(0.01);
    EXPECT_THAT(frames, testing::ElementsAre(2, 3));
}

TEST_F(FetchLocal, AFetchOfADyingComponentNeverResumesItsTask) {
    bool resumed = false;
    auto body = [&]() -> engine::Task {
        auto r = co_await engine::fetch(fixtures() / "tree/说明.txt");
        resumed = true;
    };
    host.startTask(body());
    // The task is already waiting on its fetch here, and no frame has run that could have resumed
    // it.
    host.destroy();
    // One step is enough to resume a live task, as the test above shows, so three without a resume
    // are telling.
    for (int i = 0; i < 3; ++i) engine.step(0.01);
    EXPECT_FALSE(resumed);
    EXPECT_EQ(log.count(engine::LogKind::Exception), 0u);
}
