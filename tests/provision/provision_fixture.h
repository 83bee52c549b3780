#pragma once
// One start of the application on a stepped clock, from fresh folders: the game of
// make_game.py packaged for the chosen platform (a folder, or an Android package read through
// jar: URLs), a data directory of its own, and a script host whose Game.lua keeps what its
// Start saw.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/platform/platform.h"
#include "src/boot/paths/app_const.h"
#include "src/boot/paths/util.h"
#include "src/provision/game_manager.h"
#include "src/script/lua_manager.h"
#include "tests/support/child_process.h"
#include "tests/support/files.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

#ifndef AMBREL_PROVISION_TEST_DIR
#error "AMBREL_PROVISION_TEST_DIR names the folder of make_game.py"
#endif

namespace provision_test {

namespace fs = std::filesystem;
using engine::RuntimePlatform;

using testing_support::readFile;
using testing_support::run;
using testing_support::TempDir;
using testing_support::writeFile;

// A path's text with "/" between all its names. The shell joins the names it adds to a folder
// with "/" and a test's paths have the system's separator, so on Windows one path has two forms.
inline std::string slashed(std::string text) {
#ifdef _WIN32
    for (auto& c : text)
        if (c == '\\') c = '/';
#endif
    return text;
}

// Runs make_game.py with these arguments; throws when it fails.
void makeGame(const std::vector<std::string>& args);

// Inode and modification time of every file below `dir`, by relative path.
struct FileStamp {
    std::uint64_t inode = 0;  // the file's number on its volume
    std::int64_t mtimeNs = 0;
    bool operator==(const FileStamp&) const = default;
};
std::map<std::string, FileStamp> stamps(const fs::path& dir);

// What Game.lua's Start saw; `started` is false until it ran.
struct StartReport {
    bool started = false;
    std::string driver;
    long long frame = -1;
    double time = -1;
    int frameRate = 0;
    int sleepTimeout = 0;
    std::string tags;
};

class ProvisionTest : public ::testing::Test {
  protected:
    static constexpr double kDt = 1.0 / 30;
    static constexpr const char* kVersion = "2.3.1";  // what the desktop native layer answers

    testing_support::LogCapture log;
    TempDir root{"ambrel-prov"};
    engine::ManualClock clock;
    std::unique_ptr<engine::Engine> engine;

    RuntimePlatform platform = RuntimePlatform::Android;
    fs::path packageDir;  // the packaged files on disk (zipped into the package on Android)
    fs::path dataDir;     // D on disk

    void SetUp() override;
    void TearDown() override;
    // Back to nothing: no engine, empty folders, an empty log (for the next row of a table).
    void fresh();

    // Lays out the game for `p`: packageDir and dataDir are set, the packaged files written.
    void package(RuntimePlatform p, bool withZip);
    // Rebuilds the Android package from packageDir after a test changed it.
    void repackage();
    // One start: a new engine, platform and path caches, and GameManager on "Driver".
    void boot();
    // The end of the run: the engine and every component on it go.
    void shutDown();
    // Steps until Start has run, at most `frames` frames; the number of frames stepped.
    int stepUntilStarted(int frames = 200);
    StartReport report();
    bool hostStarted();

    std::string P() const;                     // the packaged asset prefix as the pipeline sees it
    std::vector<std::string> copyLog() const;  // the sources of "正在解包文件:>" in order
    std::vector<std::string> exceptions() const;
};

}  // namespace provision_test
