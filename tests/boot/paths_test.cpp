/*
 * Checks where a run reads and writes its files: the data folder, the packaged content, the file
 * URL, the logs, the search paths and the editor's check of its runtime files. The inputs are
 * globals, engine::platform() and AppConst::Version, and Util keeps the first path it works out. A
 * test therefore sets the globals and calls Util::resetForTests before it asks for a path. The
 * fixture restores all of them after each test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "src/boot/paths/app_const.h"
#include "src/boot/paths/util.h"
#include "src/diag/log_files.h"

using Ambrel::AppConst;
using Ambrel::Util;
using engine::RuntimePlatform;
namespace fs = std::filesystem;

namespace {

// One row of the rules: a label, six inputs that setPlatform copies into the globals, and the
// three paths expected from them.
struct PathCase {
    const char* name;
    RuntimePlatform platform;
    const char* appData;
    const char* writable;
    const char* assetDir;  // as the platform reports it
    const char* cwd;
    const char* version;
    const char* dataPath;
    const char* contentPath;
    const char* relativePath;
};

// Changes single fields of the current platform object, so a field not listed here keeps the value
// it had.
void setPlatform(const PathCase& c) {
    auto& p = engine::platform();
    p.identity = c.platform;
    p.applicationDataPath = c.appData;
    p.writableDataDir = c.writable;
    p.assetDir = c.assetDir;
    p.workingDirectory = c.cwd;
    AppConst::Version = c.version;
    // Without this, every row after the first would get the paths kept from the row before it.
    Util::resetForTests();
}

class PathsTest : public ::testing::Test {
  protected:
    // The globals outlive a test, so they go back to their defaults for whichever test runs next
    // in this process.
    void TearDown() override {
        engine::resetPlatform();
        AppConst::Version = "1.0";
        Util::resetForTests();
    }
};

}  // namespace

TEST_F(PathsTest, RulesPerPlatform) {
    const PathCase cases[] = {
        {"android", RuntimePlatform::Android, "/data/app/game.apk", "/data/user/0/files",
         "jar:file:///data/app/game.apk!/assets", "/", "2.3.1", "/data/user/0/files/2_3_1/",
         "jar:file:///data/app/game.apk!/assets/", "file:////data/user/0/files/2_3_1/"},
        {"ios", RuntimePlatform::IPhone, "/var/app/G.app/Data", "/var/mobile/Documents",
         "/var/app/G.app/Data/Raw", "/", "1.0", "/var/mobile/Documents/1_0/",
         "/var/app/G.app/Data/Raw/", "file:////var/mobile/Documents/1_0/"},
        {"ios without dots", RuntimePlatform::IPhone, "/a", "/w", "/a/Raw", "/", "7", "/w/7/",
         "/a/Raw/", "file:////w/7/"},
        {"android empty version", RuntimePlatform::Android, "/a.apk", "/w",
         "jar:file:///a.apk!/assets", "/", "", "/w//", "jar:file:///a.apk!/assets/",
         "file:////w//"},
        {"osx editor", RuntimePlatform::OSXEditor, "/Users/dev/proj/Assets", "/w",
         "/Users/dev/proj/Assets/assets", "/Users/dev/proj", "1.0", "/Users/dev/proj/1_0/",
         "/Users/dev/proj/Assets/assets/", "file:///Users/dev/proj/Assets/assets/"},
        {"windows editor", RuntimePlatform::WindowsEditor, "C:/proj/Assets", "C:/w",
         "C:/proj/Assets/assets", "C:\\proj", "1.0", "C:/proj/Assets/assets/",
         "C:/proj/Assets/assets/", "file://C:/proj/Assets/assets/"},
        {"windows desktop", RuntimePlatform::WindowsDesktop, "C:/G/Game_Data", "C:/w",
         "C:/G/Game_Data/assets", "C:/G", "1.0", "C:/G/Game_Data/assets/", "C:/G/Game_Data/assets/",
         "file://C:/G/Game_Data/assets/"},
        {"linux desktop", RuntimePlatform::LinuxDesktop, "/opt/game", "/home/u/.local",
         "/opt/game/assets", "/opt", "3.1", "/opt/game/assets/", "/opt/game/assets/",
         "file:///opt/game/assets/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setPlatform(c);
        EXPECT_EQ(Util::DataPath(), c.dataPath);
        EXPECT_EQ(Util::AppContentPath(), c.contentPath);
        EXPECT_EQ(Util::GetRelativePath(), c.relativePath);
    }
}

TEST_F(PathsTest, AChosenDataFolderHoldsEveryWritablePlace) {
    // Where the defaults write into the package or beside it, a chosen folder takes over; the
    // packaged files are still read where they lie.
    struct Case {
        RuntimePlatform platform;
        const char* appData;
        const char* dataPath;
        const char* logs;
    } cases[] = {
        {RuntimePlatform::LinuxDesktop, "/opt/game", "/d/1_0/", "/d/Log/"},
        {RuntimePlatform::WindowsDesktop, "C:/G/Game_Data", "/d/1_0/", "/d/Log/"},
        {RuntimePlatform::OSXEditor, "/Users/dev/proj/Assets", "/d/1_0/",
         "/d/Assets/RunResource/Log/"},
        {RuntimePlatform::Android, "/a.apk", "/d/1_0/", "/d/Log/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(engine::platformName(c.platform));
        engine::platform() = engine::Platform::make(c.platform, c.appData, "/d");
        // This flag is what switches the rules: without it Linux desktop would answer
        // /opt/game/assets/, as in the test above, instead of /d/1_0/. It is set after the line
        // above because that line replaces the whole platform object.
        engine::platform().writableDirChosen = true;
        AppConst::Version = "1.0";
        Util::resetForTests();
        EXPECT_EQ(Util::DataPath(), c.dataPath);
        // Takes the version as an argument instead of from AppConst::Version, and must agree with
        // Util::DataPath.
        EXPECT_EQ(Ambrel::dataPathFor("1.0"), c.dataPath);
        EXPECT_EQ(Ambrel::logDirectoryFor(engine::platform()), c.logs);
        // Android's packaged files lie inside the apk and are reached by a jar: URL, so the plain
        // folder form does not hold there.
        if (c.platform != RuntimePlatform::Android) {
            EXPECT_EQ(Util::AppContentPath(), std::string(c.appData) + "/assets/");
        }
    }
}

TEST_F(PathsTest, FirstResultsStayWhateverChangesLater) {
    // The label and the expected paths stay empty because this test does not read them.
    setPlatform({"", RuntimePlatform::Android, "/a.apk", "/w", "jar:file:///a.apk!/assets", "/",
                 "1.0", "", "", ""});
    EXPECT_EQ(Util::DataPath(), "/w/1_0/");
    AppConst::Version = "9.9";
    engine::platform().applicationDataPath = "/other.apk";
    engine::platform().identity = RuntimePlatform::IPhone;
    EXPECT_EQ(Util::DataPath(), "/w/1_0/");
    // Each path is kept separately. The content path was not asked for until now, so it follows
    // the changed platform: the iPhone rule adds /Raw/ to the application data path and pays no
    // heed to the old assetDir.
    EXPECT_EQ(Util::AppContentPath(), "/other.apk/Raw/");  // first computed now
    engine::platform().applicationDataPath = "/third";
    EXPECT_EQ(Util::AppContentPath(), "/other.apk/Raw/");
}

class SearchAndCheckTest : public PathsTest {
  protected:
    // The process id keeps test processes that run at the same time out of each other's folders.
    fs::path root = fs::temp_directory_path() / ("ambrel_paths_" + std::to_string(::getpid()));
    void SetUp() override { fs::create_directories(root); }
    void TearDown() override {
        fs::remove_all(root);
        // This override replaces the base one, so the globals are restored only because it is
        // called here.
        PathsTest::TearDown();
    }
    // The stream is a temporary that closes at the end of its statement, so the file is on disk
    // when this returns.
    void touch(const fs::path& p) {
        fs::create_directories(p.parent_path());
        std::ofstream(p) << "x";
    }
};

TEST_F(SearchAndCheckTest, ResSearchPathFirstExistingFileWinsElsePackagedForm) {
    engine::platform().assetDir = "/pkg/assets";
    // The packaged form is the fallback and is returned without a check that the file exists:
    // /pkg/assets does not hold it.
    EXPECT_EQ(Util::GetResSearchPath("ui/a.png"), "/pkg/assets/ui/a.png");
    std::string d1 = (root / "one").string() + "/", d2 = (root / "two").string() + "/";
    Util::AddResSearchPath(d1);
    Util::AddResSearchPath(d2);
    Util::AddResSearchPath(d2);  // duplicates are kept
    touch(d2 + "ui/a.png");
    EXPECT_EQ(Util::GetResSearchPath("ui/a.png"), d2 + "ui/a.png");
    // The folder added first wins as soon as it has the file, so the earlier answer for this name
    // was not kept.
    touch(d1 + "ui/a.png");
    EXPECT_EQ(Util::GetResSearchPath("ui/a.png"), d1 + "ui/a.png");
    // plain concatenation: no separator is added
    Util::AddResSearchPath((root / "three").string());
    // "three" and "x.txt" join to "threex.txt", a file directly in root; no folder named three is
    // needed.
    touch(root / "threex.txt");
    EXPECT_EQ(Util::GetResSearchPath("x.txt"), (root / "threex.txt").string());
}

// Adds one missing piece at a time, so the result moves from -1 (the packaged files) to -2 (the
// binding sources) to 0. The platform changes without a reset in between, so the check must look
// at the current platform and the disk on each call.
TEST_F(SearchAndCheckTest, CheckRuntimeFileInTheEditor) {
    auto& p = engine::platform();
    p.identity = RuntimePlatform::LinuxDesktop;
    p.applicationDataPath = root.string();
    EXPECT_EQ(Util::CheckRuntimeFile(), 0);  // outside the editor
    p.identity = RuntimePlatform::WindowsEditor;
    EXPECT_EQ(Util::CheckRuntimeFile(), -1);  // no packaged folder
    fs::create_directories(root / "assets/lua");
    touch(root / "assets/lua/a.lua");
    EXPECT_EQ(Util::CheckRuntimeFile(), -1);  // only a subfolder holds files
    touch(root / "assets/other.txt");
    EXPECT_EQ(Util::CheckRuntimeFile(), -1);  // no files.txt
    touch(root / "assets/files.txt");
    EXPECT_EQ(Util::CheckRuntimeFile(), -2);  // no generated binding sources
    touch(root / "Ambrel/Lua/Generate/Bind.lua");
    EXPECT_EQ(Util::CheckRuntimeFile(), 0);
}
