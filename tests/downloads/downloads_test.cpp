// Downloads, text fetches and unpacking as scripts use them, against Python's http.server.
#include <gmock/gmock.h>

#include "engine/io/fetch.h"
#include "src/provision/file_loader.h"
#include "tests/support/chain_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/files.h"
#include "tests/support/http_server.h"
#include "tests/support/temp_dir.h"

using namespace chain_test;
using ::testing::HasSubstr;
using testing_support::readFile;

namespace {

// What the server serves: a text, a file, archives from both makers, one damaged.
const testing_support::TempDir& served() {
    // Both statics are set up on the first call, so the whole test program shares one folder and
    // builds the archives once. Tests must treat it as read-only and copy an archive before
    // working on it.
    static testing_support::TempDir dir;
    static bool made = [] {
        std::ofstream(dir / "text.txt", std::ios::binary) << "正在解包文件\n";
        std::ofstream(dir / "file.bin", std::ios::binary) << std::string(3000, 'x');
        std::string big(300000, '\0');
        // The bytes run through all 256 values, NUL and line breaks included, so any text handling
        // of the body would show up in the comparison.
        for (std::size_t i = 0; i < big.size(); ++i) big[i] = char(i * 7);
        std::ofstream(dir / "big.bin", std::ios::binary) << big;
        // a.zip mixes ordinary entries with names that climb out, are absolute, or carry a
        // backslash or drive letter. bad.zip is stored uncompressed so that the second entry's
        // body can be found in the raw bytes; flipping its first byte breaks the checksum while
        // the first entry stays intact.
        testing_support::runOrThrow({"python3", "-c", R"(
import sys, zipfile
root = sys.argv[1]
with zipfile.ZipFile(root + "/a.zip", "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("img/", "")
    z.writestr("img/a.png", "png bytes")
    z.writestr("deep/er/b.txt", "b")
    z.writestr("../escape.txt", "no")
    z.writestr("/abs.txt", "no")
    z.writestr("back\\slash.txt", "no")
    z.writestr("C:drive.txt", "no")
with zipfile.ZipFile(root + "/bad.zip", "w", zipfile.ZIP_STORED) as z:
    z.writestr("first.txt", "first")
    z.writestr("second.txt", "second entry body")
data = bytearray(open(root + "/bad.zip", "rb").read())
data[data.find(b"second entry body")] ^= 0xFF
open(root + "/bad.zip", "wb").write(data)
)",
                                     dir.path().string()});
        std::filesystem::create_directories(dir.path() / "tree/sub");
        std::ofstream(dir / "tree/sub/c.txt") << "c";
        // Run from inside tree, so the entry names begin with sub/ and carry no outer folder.
        testing_support::runOrThrow({"zip", "-q", "-r", dir / "info.zip", "sub"}, dir / "tree");
        return true;
    }();
    (void)made;
    return dir;
}

// Starts the game far enough to have scripts, with a local server beside it. Tests start downloads
// from Lua, the callbacks go to a Lua function that records them, and waitFor hands the recorded
// lines back to C++.
class DownloadsTest : public ChainTest {
  protected:
    std::unique_ptr<testing_support::HttpServer> server;
    fs::path dl;

    void SetUp() override {
        ChainTest::SetUp();
        server = std::make_unique<testing_support::HttpServer>(
            std::vector<std::string>{"--root", served().path().string()});
        startPlatform(engine::RuntimePlatform::IPhone);
        engine->loadScene("InitScene");
        ASSERT_TRUE(runUntilStarted());
        dl = root / "dl";
        fs::create_directories(dl);
        // Each callback becomes one line with its arguments joined by "|", so record(1, 'f', 1,
        // 3000) reads "1|f|1|3000". table.concat takes strings and numbers only; a boolean
        // argument would raise an error here.
        host()->LuaDoString(
            "got = {}\nfunction record(...) got[#got + 1] = table.concat({...}, '|') end\n"
            "function gotAt(i) return got[i] end\nfunction gotCount() return #got end");
    }
    void TearDown() override {
        server.reset();
        ChainTest::TearDown();
    }
    void lua(const std::string& code) { host()->LuaDoString(code); }
    std::string url(const std::string& path) { return server->url("/" + path); }
    // Runs frames until the scripts recorded `n` callbacks (network time is real).
    std::vector<std::string> waitFor(int n) {
        for (int i = 0; i < 2000 && script("gotCount").asInt() < n; ++i) {
            engine::waitForNetwork(0.01);
            engine->step(0.01);
        }
        std::vector<std::string> out;
        // Lua lists count from 1.
        for (int i = 1; i <= script("gotCount").asInt(); ++i)
            out.push_back(script("gotAt", {i}).asString());
        return out;
    }
};

}  // namespace

TEST_F(DownloadsTest, TextFetchesWithAndWithoutAFile) {
    // The manager's own fetch takes no path; the loader's takes the runner, m.mono, and a file to
    // save to. That file lies in a folder nobody has made yet, so the save has to create it.
    lua("m = FileLoaderManager.New(" + luaPath(dl) +
        ")\n"
        "m:LoadWWWText('" +
        url("text.txt") +
        "', record, 't1')\n"
        "FileLoader.New():LoadWWWText(m.mono, '" +
        url("text.txt") + "', " + luaPath(dl / "saved/t.txt") +
        ", record, 't2')\n"
        "m:LoadWWWText('" +
        url("missing.txt") + "', record, 't3')");
    auto got = waitFor(3);
    // Three requests are under way at once and may finish in any order. The failed one still calls
    // back, with its id but without a text argument.
    EXPECT_THAT(
        got, ::testing::UnorderedElementsAre("1|t1|正在解包文件\n", "1|t2|正在解包文件\n", "1|t3"));
    EXPECT_EQ(readFile(dl / "saved/t.txt"), "正在解包文件\n");
    EXPECT_FALSE(fs::exists(dl / "saved/t.txt_tempfile"));
    EXPECT_TRUE(log.contains(url("missing.txt") + "HTTP 404"));  // url followed by the error
}

// The first callback, "1|z|1|size", tells of the saved archive and the second, "1|z|2", of the
// finished unpacking. The progress function passed last must stay silent here: a call would add a
// line and break the exact match.
TEST_F(DownloadsTest, ZipDownloadIsSavedUnpackedDeletedAndReportedTwice) {
    lua("m = FileLoaderManager.New(" + luaPath(dl) +
        ")\n"
        "m:DownloadFile('" +
        url("a.zip") + "', 'a.zip', record, 'z', record, function() record('progress!') end)");
    auto got = waitFor(2);
    // Taken from the served copy, because the downloaded archive is deleted after unpacking.
    auto size = fs::file_size(served().path() / "a.zip");
    EXPECT_THAT(got, ::testing::ElementsAre("1|z|1|" + std::to_string(size), "1|z|2"));
    // This folder has an entry of its own in the archive, while deep/er has none and must be made
    // for its file.
    EXPECT_TRUE(fs::is_directory(dl / "img"));
    EXPECT_EQ(readFile(dl / "img/a.png"), "png bytes");
    EXPECT_EQ(readFile(dl / "deep/er/b.txt"), "b");
    EXPECT_FALSE(fs::exists(dl / "a.zip"));
    EXPECT_FALSE(fs::exists(dl / "a.zip_tempfile"));
    // Names that try to leave the folder are not written anywhere.
    EXPECT_FALSE(fs::exists(root / "escape.txt"));
    EXPECT_FALSE(fs::exists("/abs.txt"));
    EXPECT_FALSE(fs::exists(dl / "back\\slash.txt"));
    EXPECT_FALSE(fs::exists(dl / "C:drive.txt"));
}

TEST_F(DownloadsTest, ReplacingAFileGoesThroughTheTemporaryNameAndAFailedSaveKeepsTheOld) {
    std::ofstream(dl / "f.bin") << "old";
    lua("m = FileLoaderManager.New(" + luaString(dl.string() + "/") +
        ")\n"  // "//" in the joined path
        "m:DownloadFile('" +
        url("file.bin") + "', 'f.bin', record, 'f', record)");
    auto got = waitFor(1);
    EXPECT_THAT(got, ::testing::ElementsAre("1|f|1|3000"));
    EXPECT_EQ(readFile(dl / "f.bin"), std::string(3000, 'x'));
    EXPECT_FALSE(fs::exists(dl / "f.bin_tempfile"));
    // A temporary path that cannot be written: the save fails, the old file stays whole.
    std::ofstream(dl / "g.bin") << "keep me";
    // A folder in the temporary file's place can't be opened for writing, and the child inside
    // keeps a plain remove from clearing it away.
    fs::create_directories(dl / "g.bin_tempfile/blocker");
    lua("m:DownloadFile('" + url("file.bin") + "', 'g.bin', record, 'g', record)");
    // Watches the log instead of using waitFor, since a failed save records nothing and waitFor(2)
    // would run to its limit.
    for (int i = 0; i < 200 && log.count(engine::LogKind::Exception) == 0; ++i) {
        engine::waitForNetwork(0.01);
        engine->step(0.01);
    }
    EXPECT_EQ(log.count(engine::LogKind::Exception), 1u);
    EXPECT_EQ(readFile(dl / "g.bin"), "keep me");
    EXPECT_EQ(script("gotCount").asInt(), 1);  // no callback for a failed save
}

// DownloadFileWithProgress finishes before the script call returns, so the results are read with
// waitFor(0). Each got = {} clears the list for the next download.
TEST_F(DownloadsTest, BlockingDownloadReportsProgressAndKeepsTheOldFileOnFailure) {
    lua("l = FileLoader.New()\n"
        "l:DownloadFileWithProgress('" +
        url("file.bin") + "', " + luaPath(dl / "small.bin") + ", record, 's', record, record)");
    // The whole body came with the first reads of 1024: progress went 34, 68, 100.
    EXPECT_THAT(waitFor(0), ::testing::ElementsAre("1|s|34", "1|s|68", "1|s|100", "1|s|1|0"));
    EXPECT_EQ(fs::file_size(dl / "small.bin"), 3000u);
    // The completion and failure callbacks are nil here, which must be accepted; only progress is
    // recorded.
    lua("got = {}\nl2 = FileLoader.New()\n"
        "l2:DownloadFileWithProgress('" +
        url("big.bin") + "', " + luaPath(dl / "big.bin") + ", nil, 'b', nil, record)");
    auto big = waitFor(0);
    ASSERT_FALSE(big.empty());
    EXPECT_EQ(big.back(), "1|b|100");
    // A read of 1024 out of 300000 bytes moves progress by about 0.34, so no whole number from 1
    // to 100 is skipped and most reads change nothing. Zero is not reported, or there would be 101
    // lines.
    EXPECT_EQ(big.size(), 100u);  // each percentage once
    EXPECT_EQ(readFile(dl / "big.bin"), readFile(served().path() / "big.bin"));
    std::ofstream(dl / "old.bin") << "old";
    lua("got = {}\nFileLoader.New():DownloadFileWithProgress('" + url("nothing.bin") + "', " +
        luaPath(dl / "old.bin") + ", record, 'x', record)");
    auto failed = waitFor(0);
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_THAT(failed[0], HasSubstr("1|x|HTTP 404"));
    EXPECT_EQ(readFile(dl / "old.bin"), "old");
    // An archive gone before its unpacking: the fail callback gets the text as it stands.
    lua("got = {}\nFileLoader.New():DownloadFileWithProgress('" + url("a.zip") + "', " +
        luaPath(dl / "gone.zip") + ", function() os.remove(" + luaPath(dl / "gone.zip") +
        ") end, 'g', record)");
    EXPECT_THAT(waitFor(0), ::testing::ElementsAre("1|g|压缩文件不存在！"));
    // A scheme the loader can't fetch is reported through the fail callback too, once, and does
    // not raise a script error.
    lua("got = {}\nFileLoader.New():DownloadFileWithProgress('ftp://127.0.0.1/x', " +
        luaPath(dl / "old.bin") + ", record, 'y', record)");
    EXPECT_EQ(waitFor(0).size(), 1u);
}

// Starting from 0, the values go: 0.4 rounds to 0, no change; 2.5 to 2, reported; 2.4 to 2, no
// change; 3.5 to 4, reported; 3.6 to 4, no change; 100 reported. Rounding halves up would give 3
// for the second value.
TEST(FileLoaderProgress, RoundsHalfToEvenAndReportsOnlyChanges) {
    testing_support::LogCapture log;
    engine::ManualClock clock;
    engine::Engine e(&clock);
    engine::lua::State state;
    state.doString("got = {} function record(one, t, p) got[#got + 1] = p end");
    auto loader = std::make_shared<Ambrel::FileLoader>();
    auto record = state.function("record");
    // This download can't succeed; the call is made to leave record in the loader as its progress
    // callback, which UpdateProgress then uses.
    loader->DownloadFileWithProgress("gopher://nowhere", "/nonexistent/x", {}, {}, {}, record);
    for (float v : {0.4f, 2.5f, 2.4f, 3.5f, 3.6f, 100.0f}) loader->UpdateProgress(v);
    auto r = state.doString("return table.concat(got, ',')");
    EXPECT_EQ(r[0].asString(), "2,4,100");
}

TEST_F(DownloadsTest, UnZipResourceAndUnZip) {
    fs::copy_file(served().path() / "info.zip", dl / "info.zip");
    fs::copy_file(served().path() / "a.zip", dl / "a.zip");
    std::string info = (dl / "info.zip").string();
    // The arguments are a name, the archive, the destination folder, callback, id and whether to
    // delete. For info.zip the folder plus name is the archive itself, so there is nothing to copy
    // first. For copy.zip the archive is copied under the new name into out and unpacked there,
    // and the false keeps that copy.
    lua("l = FileLoader.New()\n"
        "l:UnZipResource('info.zip', " +
        luaString(info) + ", " + luaPath(dl) +
        ", record, 'u')\n"  // dest == archive
        "l:UnZipResource('x.zip', '', '', record, 'e')\n"
        "l:UnZipResource('x.zip', '/no/such.zip', '', record, 'm')\n"
        "l:UnZipResource('x.zip', '')\n"  // no callback: nothing happens
        "l:UnZipResource('copy.zip', " +
        luaPath(dl / "a.zip") + ", " + luaPath(dl / "out") + ", record, 'c', false)");
    // Unlike the download callbacks, these lines start with the id, followed by 1 for success or 2
    // and the error text.
    EXPECT_THAT(waitFor(0), ::testing::ElementsAre("u|1", "e|2|压缩文件路径为空！",
                                                   "m|2|压缩文件不存在: /no/such.zip", "c|1"));
    EXPECT_EQ(readFile(dl / "sub/c.txt"), "c");
    EXPECT_FALSE(fs::exists(info));                // needDelete: the archive itself
    EXPECT_TRUE(fs::exists(dl / "out/copy.zip"));  // kept
    EXPECT_TRUE(fs::exists(dl / "a.zip"));
    EXPECT_EQ(readFile(dl / "out/img/a.png"), "png bytes");
    // UnZip called by a script: its errors, and it deletes only an archive it downloaded.
    lua("ok1, e1 = pcall(l.UnZip, l, '')\nok2, e2 = pcall(l.UnZip, l, '/no/such.zip')\n"
        "l:UnZip(" +
        luaPath(dl / "a.zip") + ", " + luaPath(dl / "direct") + ")");
    EXPECT_EQ(global("e1").asString(), "压缩文件不能为空！");
    EXPECT_EQ(global("e2").asString(), "压缩文件不存在！");
    EXPECT_TRUE(fs::exists(dl / "a.zip"));
    EXPECT_EQ(readFile(dl / "direct/deep/er/b.txt"), "b");
    // A damaged archive: the entry before the damage stays, the error reaches the script.
    fs::copy_file(served().path() / "bad.zip", dl / "bad.zip");
    // Damage inside the archive is raised to the caller even though a callback was given, unlike
    // the empty and missing paths above.
    lua("ok3, e3 = pcall(l.UnZipResource, l, 'bad.zip', " + luaPath(dl / "bad.zip") + ", " +
        luaPath(dl / "bad") + ", record, 'd')");
    EXPECT_FALSE(global("ok3").asBool());
    EXPECT_EQ(readFile(dl / "bad/first.txt"), "first");
    EXPECT_FALSE(fs::exists(dl / "bad/second.txt"));
}

TEST_F(DownloadsTest, ManagerFindsItsRunnerAgainAndFailsClearlyWithoutOne) {
    lua("m = FileLoaderManager.New(" + luaPath(dl) +
        ")\n"
        "ctorErr = select(2, pcall(FileLoaderManager.New))\n"
        "m:LoadWWWText('" +
        url("text.txt") + "', record, 1)");
    EXPECT_THAT(global("ctorErr").asString(),
                HasSubstr("invalid arguments to ctor method: FileLoaderManager.New"));
    // Lets the first request end before the restart takes its runner away.
    waitFor(1);
    // The runner's object goes; the next request finds the new "Driver".
    engine->createObject("restarter").addComponent<Ambrel::Restart>();
    engine->step(0.01);
    ASSERT_TRUE(runUntilStarted());
    // Recorder, list and manager are all made again, so the check after the restart rests on
    // nothing set before it.
    lua("got = {}\nfunction record(...) got[#got + 1] = table.concat({...}, '|') end\n"
        "function gotAt(i) return got[i] end\nfunction gotCount() return #got end\n"
        "m = FileLoaderManager.New(" +
        luaPath(dl) +
        ")\n"
        "m:LoadWWWText('" +
        url("text.txt") + "', record, 2)");
    EXPECT_EQ(waitFor(1).size(), 1u);
    // No "Driver" at all: a script error, nothing started.
    engine->find("Driver")->setName("NotDriver");
    // Making a manager works without a runner; the lookup, and so the error, comes with the first
    // request.
    lua("m2 = FileLoaderManager.New('x')\nokNone, errNone = pcall(m2.LoadWWWText, m2, 'http://x', "
        "record)");
    EXPECT_FALSE(global("okNone").asBool());
    EXPECT_THAT(global("errNone").asString(), HasSubstr("Driver"));
}

TEST_F(DownloadsTest, NamesOutsideTheDownloadFolderAreRefusedBeforeAnythingStarts) {
    // The download folder lies one level below dl, so "../x" and "a/../../x" would both end up as
    // dl/x, which is checked at the end.
    lua("m = FileLoaderManager.New(" + luaPath(dl / "root") + ")");
    for (const char* name : {"../../../x", "../x", "a/../../x", "/abs/x", "a\\b", "C:x", ""}) {
        SCOPED_TRACE(name);
        lua("okBad, errBad = pcall(m.DownloadFile, m, '" + url("file.bin") + "', " +
            luaString(name) + ", record, 'bad', record)");
        // The refusal is an error raised by the call itself and not a later callback.
        EXPECT_FALSE(global("okBad").asBool());
        EXPECT_THAT(global("errBad").asString(), HasSubstr("outside the download folder"));
    }
    // A name that only looks like climbing stays inside.
    lua("m:DownloadFile('" + url("file.bin") + "', 'a/..b/c..', record, 'ok', record)");
    // The list still holds just this one line, so none of the refused names reached its callback.
    EXPECT_THAT(waitFor(1), ::testing::ElementsAre("1|ok|1|3000"));
    EXPECT_TRUE(fs::exists(dl / "root/a/..b/c.."));
    EXPECT_FALSE(fs::exists(root / "x"));
    EXPECT_FALSE(fs::exists(dl / "x"));
}
