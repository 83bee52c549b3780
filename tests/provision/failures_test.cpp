// What the extraction does with bad input: a damaged archive, archive entries that point
// outside the data directory, and a manifest entry the package does not hold.
#include "tests/provision/provision_fixture.h"

namespace provision_test {
namespace {

const char* const kWrittenBeforeDamage[] = {"gamelua/Game.lua",        "gamelua/GameConfig.lua",
                                            "gamelua/LoadingView.lua", "gamelua/GameScene.lua",
                                            "lua/game/names.lua",      "lua/game/deep/more.lua"};

class FailuresTest : public ProvisionTest {
  protected:
    void expectNotStartedAfterFrames(std::size_t exceptionCount) {
        for (int i = 0; i < 30; ++i) engine->step(kDt);
        EXPECT_EQ(Ambrel::LuaManager::instance.get(), nullptr);
        EXPECT_EQ(exceptions().size(), exceptionCount) << "the pipeline went on";
    }
};

// The archive's CRC check fails on a later entry: the entries before it stay, the damaged one
// is not left half written, the error is reported as an exception and the scripts do not start.
TEST_F(FailuresTest, DamagedArchiveStopsTheStart) {
    for (auto p : {RuntimePlatform::IPhone, RuntimePlatform::Android}) {
        SCOPED_TRACE(std::string(engine::platformName(p)));
        fresh();
        package(p, false);
        // Packaged on iOS (copied into D first); on Android as an earlier run left it in D.
        fs::path archive =
            p == RuntimePlatform::Android ? dataDir / "lua.zip" : packageDir / "lua.zip";
        fs::create_directories(archive.parent_path());
        makeGame({"damaged", archive.string()});
        boot();
        ASSERT_EQ(exceptions().size(), 1u);
        const std::string error = exceptions().front();
        EXPECT_NE(error.find("lua/broken.lua"), std::string::npos) << error;
        EXPECT_NE(slashed(error).find(slashed((dataDir / "lua.zip").string())), std::string::npos)
            << error;
        for (auto* f : kWrittenBeforeDamage)
            EXPECT_EQ(readFile(dataDir / f), readFile(packageDir / f)) << f;
        EXPECT_TRUE(fs::is_directory(dataDir / "lua/empty"));
        EXPECT_FALSE(fs::exists(dataDir / "lua/broken.lua"));
        EXPECT_FALSE(fs::exists(dataDir / "lua/after.lua"));
        EXPECT_FALSE(fs::exists(dataDir / "lua/fromzip.lua"));
        expectNotStartedAfterFrames(1);
        EXPECT_TRUE(copyLog().empty());
    }
}

// Names that are absolute, climb with "..", use "\" or carry a drive letter are skipped with a
// warning each; every other entry is unpacked and the scripts start.
TEST_F(FailuresTest, ArchiveEntriesNeverLandOutsideTheDataDirectory) {
    package(RuntimePlatform::Android, false);
    fs::create_directories(dataDir);
    const fs::path absolute = root.path() / "absolute-escaped.txt";
    makeGame({"hostile", (dataDir / "lua.zip").string(), absolute.string()});
    boot();
    ASSERT_TRUE(hostStarted());
    EXPECT_EQ(report().tags, "config,scene,view,names,more");
    EXPECT_TRUE(fs::exists(dataDir / "lua/fromzip.lua"));  // stored after the hostile ones
    for (auto& e : fs::recursive_directory_iterator(root.path()))
        EXPECT_EQ(e.path().filename().string().find("escaped"), std::string::npos) << e.path();
    std::size_t skipped = 0;
    for (auto& e : log.entries())
        skipped += e.kind == engine::LogKind::Warning &&
                   e.text.find("skipped archive entry") != std::string::npos;
    EXPECT_EQ(skipped, 7u);
#ifdef _WIN32
    // make_game.py stored the name the host knows the path by (under Wine a Unix one).
    EXPECT_TRUE(log.contains(absolute.filename().string()));
#else
    EXPECT_TRUE(log.contains(absolute.string()));
#endif
    EXPECT_TRUE(log.contains("lua\\..\\..\\escaped4.txt"));
    EXPECT_TRUE(exceptions().empty());
}

// Manifest entries that climb out of the folders or are absolute are skipped with a warning,
// on both roads; the rest is copied and the scripts start.
TEST_F(FailuresTest, ManifestEntriesNeverLeaveTheDataDirectory) {
    for (auto p : {RuntimePlatform::IPhone, RuntimePlatform::Android}) {
        SCOPED_TRACE(std::string(engine::platformName(p)));
        fresh();
        package(p, false);
        // Sources that exist beside the packaged folder, so only the rule stops the copy.
        writeFile(packageDir / "../x/escaped-1.txt", "out");
        writeFile(packageDir / "../y/escaped-2.txt", "out");
        const std::vector<std::string> hostile{"../x/escaped-1.txt", "lua/../../y/escaped-2.txt",
                                               (packageDir / "lua/game/names.lua").string()};
        std::string manifest = readFile(packageDir / "files.txt");
        for (auto& h : hostile) manifest.insert(0, h + "|0|0\r\n");
        writeFile(packageDir / "files.txt", manifest);
        if (p == RuntimePlatform::Android) repackage();
        boot();
        ASSERT_GE(stepUntilStarted(), 1) << ::testing::PrintToString(exceptions());
        EXPECT_EQ(report().tags, "config,scene,view,names,more");
        EXPECT_TRUE(exceptions().empty());
        for (auto& e : fs::recursive_directory_iterator(root.path() / "data"))
            EXPECT_EQ(e.path().filename().string().find("escaped"), std::string::npos) << e.path();
        for (auto& h : hostile)
            EXPECT_TRUE(log.contains("skipped manifest entry outside the folder: " + h)) << h;
        EXPECT_EQ(copyLog().size(), 3u);
    }
}

// A manifest entry the package lacks ends the pipeline with an error that names the source;
// the files before it stay and nothing after it is copied.
TEST_F(FailuresTest, MissingPackagedFileEndsThePipeline) {
    for (auto p : {RuntimePlatform::Android, RuntimePlatform::IPhone}) {
        SCOPED_TRACE(std::string(engine::platformName(p)));
        fresh();
        package(p, false);
        std::string manifest = readFile(packageDir / "files.txt");
        manifest.insert(manifest.find("\r\n") + 2, "lua/missing.lua|0|0\n");
        writeFile(packageDir / "files.txt", manifest);
        if (p == RuntimePlatform::Android) repackage();
        boot();
        for (int i = 0; i < 30; ++i) engine->step(kDt);
        const std::string source = P() + "lua/missing.lua";
        if (p == RuntimePlatform::Android) {
            EXPECT_EQ(source, "jar:file://" + (root.path() / "app.apk").string() +
                                  "!/assets/lua/missing.lua");
        }
        ASSERT_EQ(exceptions().size(), 1u);
        EXPECT_NE(exceptions().front().find(source), std::string::npos) << exceptions().front();
        EXPECT_EQ(copyLog(), (std::vector<std::string>{P() + "lua/game/names.lua", source}));
        EXPECT_TRUE(fs::exists(dataDir / "lua/game/names.lua"));
        EXPECT_FALSE(fs::exists(dataDir / "lua/missing.lua"));
        EXPECT_FALSE(fs::exists(dataDir / "files.txt")) << "the pass would pass for done";
        EXPECT_FALSE(fs::exists(dataDir / "lua/game/deep/more.lua"));
        EXPECT_FALSE(fs::exists(dataDir / "gamelua"));
        expectNotStartedAfterFrames(1);
    }
}

// A manifest pass that fails half way (here a write, as on full storage) or is cut short (the
// run ends) must not leave D looking complete: the next start runs the pass again instead of
// starting the scripts without the files that were never written.
TEST_F(FailuresTest, UnfinishedManifestPassRunsAgainOnTheNextStart) {
    for (auto p : {RuntimePlatform::Android, RuntimePlatform::IPhone}) {
        for (bool writeFails : {true, false}) {
            SCOPED_TRACE(std::string(engine::platformName(p)) +
                         (writeFails ? ": a write fails" : ": the run ends"));
            fresh();
            package(p, false);
            const fs::path blocked = dataDir / "lua/game/deep/more.lua";
            if (writeFails) fs::create_directories(blocked / "in-the-way");
            boot();
            // Until the first file is in, or well past the failure.
            for (int i = 0; i < 30 && (writeFails || !fs::exists(dataDir / "lua/game/names.lua"));
                 ++i)
                engine->step(kDt);
            EXPECT_TRUE(fs::exists(dataDir / "lua/game/names.lua"));
            EXPECT_EQ(Ambrel::LuaManager::instance.get(), nullptr);
            if (writeFails) {
                ASSERT_EQ(exceptions().size(), 1u);
                EXPECT_NE(slashed(exceptions().front()).find(slashed(blocked.string())),
                          std::string::npos)
                    << exceptions().front();
                fs::remove_all(blocked);
            }
            shutDown();
            log.clear();
            boot();
            ASSERT_GE(stepUntilStarted(), 1);
            EXPECT_EQ(report().tags, "config,scene,view,names,more");
            EXPECT_EQ(copyLog().size(), 3u);
            EXPECT_EQ(readFile(dataDir / "files.txt"), readFile(packageDir / "files.txt"));
            EXPECT_TRUE(exceptions().empty());
        }
    }
}

}  // namespace
}  // namespace provision_test
