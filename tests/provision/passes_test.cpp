// The manifest pass and the start-up script pass: what they copy, what they leave, and how
// their copies spread over frames. Each table runs on a phone that copies files (iOS) and on
// one that fetches them out of its package (Android).
#include "tests/provision/provision_fixture.h"

namespace provision_test {
namespace {

const RuntimePlatform kPlatforms[] = {RuntimePlatform::IPhone, RuntimePlatform::Android};
const std::vector<std::string> kManifestFiles = {"lua/game/names.lua", "lua/game/deep/more.lua",
                                                 "res/extra.txt"};
const std::string kStale = "return {tag = \"stale\"}\n";

std::string name(RuntimePlatform p) {
    return std::string(engine::platformName(p));
}

class PassesTest : public ProvisionTest {
  protected:
    struct Arrival {
        int frame = -1;
        double time = -1;
    };
    // When each of `files` first showed in D, stepping frame by frame until Start ran; frame 0
    // is Init itself.
    std::vector<Arrival> arrivals(const std::vector<std::string>& files, int* startFrame) {
        std::vector<Arrival> at(files.size());
        for (int frame = 0; frame <= 200; ++frame) {
            if (frame > 0) engine->step(kDt);
            for (std::size_t i = 0; i < files.size(); ++i)
                if (at[i].frame < 0 && fs::exists(dataDir / files[i]))
                    at[i] = {frame, engine->time().time};
            *startFrame = frame;
            if (hostStarted()) break;
        }
        return at;
    }

    std::vector<std::string> packaged(const std::vector<std::string>& names) {
        std::vector<std::string> out;
        for (auto& n : names) out.push_back(P() + n);
        return out;
    }
};

// Only a missing "lua/" or "files.txt" sends the manifest pass; it then copies every entry
// again, whatever D holds, and D ends with the packaged manifest.
TEST_F(PassesTest, ManifestPassCopiesInFullUnlessLuaAndManifestAreThere) {
    struct Case {
        const char* name;
        bool luaInD, manifestInD, copies;
    };
    const Case cases[] = {
        {"no lua/ in D", false, true, true},
        {"no files.txt in D", true, false, true},
        {"both in D", true, true, false},
    };
    for (auto p : kPlatforms) {
        for (const auto& c : cases) {
            SCOPED_TRACE(name(p) + ": " + c.name);
            fresh();
            package(p, false);
            writeFile(dataDir / "res/extra.txt", "stale extra\n");
            if (c.luaInD)
                for (auto& f : {"lua/game/names.lua", "lua/game/deep/more.lua"})
                    writeFile(dataDir / f, kStale);
            if (c.manifestInD) writeFile(dataDir / "files.txt", "stale manifest\n");
            boot();
            ASSERT_GE(stepUntilStarted(), 1);
            EXPECT_TRUE(exceptions().empty());
            if (c.copies) {
                EXPECT_EQ(copyLog(), packaged(kManifestFiles));
                EXPECT_EQ(readFile(dataDir / "files.txt"), readFile(packageDir / "files.txt"));
                EXPECT_EQ(readFile(dataDir / "res/extra.txt"),
                          readFile(packageDir / "res/extra.txt"));
                EXPECT_EQ(report().tags, "config,scene,view,names,more");
            } else {
                EXPECT_TRUE(copyLog().empty());
                EXPECT_EQ(readFile(dataDir / "files.txt"), "stale manifest\n");
                EXPECT_EQ(readFile(dataDir / "res/extra.txt"), "stale extra\n");
                EXPECT_EQ(report().tags, "config,scene,view,stale,stale");
            }
        }
    }
}

// The start-up script pass copies only what D lacks and leaves the others as they are; with
// all four in place the scripts start at once.
TEST_F(PassesTest, StartupScriptPassCopiesOnlyTheMissing) {
    // Scripts already in D, by name, with the tag of their older copy (Game.lua is the
    // packaged one: it is what reports).
    struct Case {
        const char* name;
        std::map<std::string, std::string> inD;
        const char* tags;
    };
    const Case cases[] = {
        {"none in D", {}, "config,scene,view,names,more"},
        {"two in D",
         {{"gamelua/GameConfig.lua", "old-config"}, {"gamelua/LoadingView.lua", "old-view"}},
         "old-config,scene,old-view,names,more"},
        {"all four in D",
         {{"gamelua/Game.lua", ""},
          {"gamelua/GameScene.lua", "old-scene"},
          {"gamelua/GameConfig.lua", "old-config"},
          {"gamelua/LoadingView.lua", "old-view"}},
         "old-config,old-scene,old-view,names,more"},
    };
    for (auto p : kPlatforms) {
        for (const auto& c : cases) {
            SCOPED_TRACE(name(p) + ": " + c.name);
            fresh();
            package(p, false);
            // The manifest pass is done already.
            for (auto& f : kManifestFiles) fs::create_directories((dataDir / f).parent_path());
            for (auto& f : kManifestFiles) fs::copy_file(packageDir / f, dataDir / f);
            fs::copy_file(packageDir / "files.txt", dataDir / "files.txt");
            for (auto& [f, tag] : c.inD)
                writeFile(dataDir / f, tag.empty() ? readFile(packageDir / f)
                                                   : "return {tag = \"" + tag + "\"}\n");
            const auto before = stamps(dataDir);
            boot();
            const int frames = stepUntilStarted();
            ASSERT_GE(frames, 0);
            const std::size_t missing = 4 - c.inD.size();
            // One copy per end of frame; a fetch first waits for its result and one more frame.
            const int perCopy = p == RuntimePlatform::Android ? 2 : 1;
            if (missing == 0) {
                EXPECT_EQ(frames, 0);
            } else {
                EXPECT_GE(frames, int(missing) * perCopy);
            }
            EXPECT_EQ(report().tags, c.tags);
            auto after = stamps(dataDir);
            for (auto& [file, stamp] : before) EXPECT_EQ(after.at(file), stamp) << file;
            EXPECT_EQ(after.size(), before.size() + missing);
            EXPECT_TRUE(copyLog().empty());
        }
    }
}

// Copies spread over frames: one file per end of frame where files are copied, a fetch and one
// more frame each on Android. The start-up scripts follow the manifest after 0.1 s of game time,
// and when all four are in D already the scripts start in that very frame.
TEST_F(PassesTest, CopiesSpreadOverFrames) {
    std::vector<std::string> files = kManifestFiles;
    for (auto* n : Ambrel::GameManager::kStartupScripts) files.push_back(n);
    const std::size_t firstScript = kManifestFiles.size();
    for (auto p : kPlatforms) {
        const bool android = p == RuntimePlatform::Android;
        int passBegins = -1;
        for (bool scriptsInD : {false, true}) {
            SCOPED_TRACE(name(p) + (scriptsInD ? ": start-up scripts in D" : ""));
            fresh();
            package(p, false);
            if (scriptsInD)
                for (auto* n : Ambrel::GameManager::kStartupScripts)
                    writeFile(dataDir / n, readFile(packageDir / n));
            boot();
            int start = -1;
            auto at = arrivals(files, &start);
            ASSERT_TRUE(hostStarted());
            for (std::size_t i = 0; i < files.size(); ++i) ASSERT_GE(at[i].frame, 0) << files[i];
            for (std::size_t i = 1; i < firstScript; ++i)
                EXPECT_GE(at[i].frame - at[i - 1].frame, android ? 2 : 1) << files[i];
            const Arrival last = at[firstScript - 1];
            if (scriptsInD) {
                EXPECT_EQ(start, passBegins) << "waited before starting";
                continue;
            }
            // The frame the start-up pass began in: a packaged file streams into its target
            // while it is fetched, so its first file is there in that frame on both roads.
            passBegins = at[firstScript].frame;
            EXPECT_GE(at[firstScript].time - last.time, 0.1 - 1e-9);
            // A copy made in a frame's task step is followed by one at that frame's end; after
            // that, one per frame (a fetch and one more frame each on Android).
            int shared = 0;
            for (std::size_t i = firstScript + 1; i < files.size(); ++i) {
                const int gap = at[i].frame - at[i - 1].frame;
                EXPECT_GE(gap, android ? 2 : 0) << files[i];
                shared += gap == 0;
            }
            EXPECT_LE(shared, 1);
            EXPECT_GT(start, at.back().frame);
        }
    }
}

}  // namespace
}  // namespace provision_test
