// The roads of the first-run extraction, each run for real and then started a second time.
#include "tests/provision/provision_fixture.h"

namespace provision_test {
namespace {

enum class Before { Empty, ArchiveInD, ArchiveUnpackedInD };
enum class Road { StartAtOnce, Unpack, CopyArchiveAndUnpack, Manifest };

struct RoadCase {
    const char* name;
    RuntimePlatform platform;
    bool packagedArchive;
    Before before;
    Road road;
};

const RoadCase kRoads[] = {
    {"android, D holds the archive and its GameScene.lua", RuntimePlatform::Android, true,
     Before::ArchiveUnpackedInD, Road::StartAtOnce},
    {"android, D holds the archive only", RuntimePlatform::Android, true, Before::ArchiveInD,
     Road::Unpack},
    // The package holds lua.zip as well: on Android only D's copy counts.
    {"android, D holds no archive", RuntimePlatform::Android, true, Before::Empty, Road::Manifest},
    {"ios, the archive is packaged", RuntimePlatform::IPhone, true, Before::Empty,
     Road::CopyArchiveAndUnpack},
    {"osx editor, no archive anywhere", RuntimePlatform::OSXEditor, false, Before::Empty,
     Road::Manifest},
    {"windows desktop, D is P", RuntimePlatform::WindowsDesktop, false, Before::Empty,
     Road::StartAtOnce},
};

constexpr const char* kAllTags = "config,scene,view,names,more";

class RoadsTest : public ProvisionTest {
  protected:
    void prepare(const RoadCase& c) {
        package(c.platform, c.packagedArchive);
        if (c.before == Before::Empty) return;
        // The archive as an earlier run left it in D (packaged beside the folder on Android).
        fs::create_directories(dataDir);
        makeGame({"package", (root.path() / "src").string(), "--zip"});
        fs::copy_file(root.path() / "src/lua.zip", dataDir / "lua.zip");
        if (c.before == Before::ArchiveUnpackedInD) {
            ASSERT_EQ(
                run({"unzip", "-q", "-o", (dataDir / "lua.zip").string(), "-d", dataDir.string()}),
                0);
        }
    }

    void expectRoad(const RoadCase& c, const std::map<std::string, FileStamp>& before) {
        EXPECT_EQ(slashed(Ambrel::Util::DataPath()), slashed(dataDir.string() + "/"));
        const bool atOnce = c.road != Road::Manifest;
        // Roads without a manifest pass finish inside Init, before the frame rate and sleep
        // settings are made.
        ASSERT_EQ(hostStarted(), atOnce);
        const int frames = stepUntilStarted();
        ASSERT_GE(frames, 0) << "the scripts never started";
        StartReport r = report();
        EXPECT_EQ(r.driver, "Driver");
        EXPECT_EQ(r.tags, kAllTags);
        EXPECT_EQ(r.frameRate, atOnce ? -1 : Ambrel::AppConst::GameFrameRate);
        EXPECT_EQ(r.sleepTimeout,
                  atOnce ? engine::SleepTimeout::SystemSetting : engine::SleepTimeout::NeverSleep);
        EXPECT_EQ(engine::platform().targetFrameRate, Ambrel::AppConst::GameFrameRate);
        EXPECT_EQ(engine::platform().sleepTimeout, engine::SleepTimeout::NeverSleep);

        switch (c.road) {
            case Road::StartAtOnce:
                EXPECT_EQ(stamps(dataDir), before) << "a file was written on a ready start";
                EXPECT_TRUE(copyLog().empty());
                break;
            case Road::CopyArchiveAndUnpack:
                EXPECT_EQ(readFile(dataDir / "lua.zip"), readFile(packageDir / "lua.zip"));
                [[fallthrough]];
            case Road::Unpack:
                EXPECT_TRUE(fs::exists(dataDir / "lua/fromzip.lua"));
                EXPECT_TRUE(fs::is_directory(dataDir / "lua/empty"));
                EXPECT_TRUE(fs::is_empty(dataDir / "lua/empty"));
                EXPECT_FALSE(fs::exists(dataDir / "files.txt"));
                EXPECT_FALSE(fs::exists(dataDir / "res/extra.txt"));
                EXPECT_TRUE(copyLog().empty());
                break;
            case Road::Manifest:
                EXPECT_GT(frames, 3);
                // In manifest order; the blank line and the line without a path name no file.
                EXPECT_EQ(copyLog(), (std::vector<std::string>{P() + "lua/game/names.lua",
                                                               P() + "lua/game/deep/more.lua",
                                                               P() + "res/extra.txt"}));
                EXPECT_EQ(readFile(dataDir / "files.txt"), readFile(packageDir / "files.txt"));
                EXPECT_EQ(readFile(dataDir / "res/extra.txt"),
                          readFile(packageDir / "res/extra.txt"));
                EXPECT_FALSE(fs::exists(dataDir / "lua.zip"));
                EXPECT_FALSE(fs::exists(dataDir / "lua/fromzip.lua"));
                break;
        }
        EXPECT_TRUE(exceptions().empty()) << exceptions().front();
    }
};

TEST_F(RoadsTest, EachRoadThenASecondStart) {
    for (const auto& c : kRoads) {
        SCOPED_TRACE(c.name);
        fresh();
        prepare(c);
        if (HasFatalFailure()) return;
        if (c.platform == RuntimePlatform::Android) {
            EXPECT_TRUE(fs::exists(root.path() / "app.apk"));
        }

        const auto before = fs::exists(dataDir) ? stamps(dataDir) : decltype(stamps(dataDir)){};
        boot();
        if (c.platform == RuntimePlatform::Android) {
            EXPECT_EQ(P().rfind("jar:file://", 0), 0u);
        }
        expectRoad(c, before);
        if (HasFatalFailure()) return;

        // A second start with the same version finds everything in place.
        engine->step(1);
        const auto placed = stamps(dataDir);
        log.clear();
        boot();
        ASSERT_TRUE(hostStarted()) << "the second start did not start inside Init";
        StartReport r = report();
        EXPECT_EQ(r.frame, 0);
        EXPECT_EQ(r.frameRate, -1);
        EXPECT_EQ(r.sleepTimeout, engine::SleepTimeout::SystemSetting);
        EXPECT_EQ(r.tags, kAllTags);
        for (int i = 0; i < 10; ++i) engine->step(kDt);
        EXPECT_EQ(stamps(dataDir), placed) << "the second start wrote files";
        EXPECT_TRUE(copyLog().empty());
        EXPECT_TRUE(exceptions().empty());
    }
}

// D equals P on the Windows desktop. With "lua/" not packaged there the manifest pass runs over
// that one folder, and must neither delete nor copy a file onto itself (the scripts of lua/ are
// then found in the application data path's own "lua/").
TEST_F(RoadsTest, WindowsDesktopManifestPassLeavesEveryFileAsItIs) {
    package(RuntimePlatform::WindowsDesktop, false);
    fs::rename(packageDir / "lua", root.path() / "app/lua");
    const auto before = stamps(packageDir);
    boot();
    ASSERT_GE(stepUntilStarted(), 1);
    EXPECT_EQ(report().tags, kAllTags);
    EXPECT_EQ(stamps(packageDir), before);
    EXPECT_EQ(copyLog().size(), 3u);
    EXPECT_TRUE(exceptions().empty()) << exceptions().front();
}

}  // namespace
}  // namespace provision_test
