/*
 * Prepares the script files in the data directory at startup and then starts the Lua manager. Init
 * sets the version and starts the first task, which picks between unpacking lua.zip and copying
 * the files listed in a manifest. The manifest route continues with the startup scripts, and both
 * routes end in OnResourceInited. Files already in the data directory decide which steps are
 * skipped, so an interrupted start picks up from what is on disk. On Android packaged files are
 * fetched; elsewhere they are read and copied as ordinary files.
 */
#include "src/provision/game_manager.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/io/copy_over.h"
#include "engine/io/encoding.h"
#include "engine/io/fetch.h"
#include "engine/io/file.h"
#include "engine/platform/platform.h"
#include "engine/platform/utf8_path.h"
#include "src/boot/paths/app_const.h"
#include "src/boot/paths/util.h"
#include "src/bridge/sdk_manager.h"
#include "src/provision/archive_paths.h"
#include "src/provision/unpack.h"
#include "src/script/lua_manager.h"

namespace fs = std::filesystem;
using engine::pathFromUtf8;

namespace Ambrel {
namespace {

bool onAndroid() {
    return engine::platform().identity == engine::RuntimePlatform::Android;
}
bool exists(const std::string& p) {
    return fs::exists(pathFromUtf8(p));
}

// The error_code form makes a missing file count as "not the same" instead of throwing, so a
// target that does not exist yet can be compared.
bool samePath(const std::string& a, const std::string& b) {
    std::error_code ec;
    return a == b || fs::equivalent(pathFromUtf8(a), pathFromUtf8(b), ec);
}

void writeAll(const std::string& target, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(pathFromUtf8(target), std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + target);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // Buffered bytes may fail only when flushed, and the stream's destructor would swallow that
    // error, so it is checked here.
    if (!out.flush()) throw std::runtime_error("cannot write " + target);
}

void copyOver(const std::string& source, const std::string& target) {
    engine::copyFileOver(pathFromUtf8(source), pathFromUtf8(target));
}

// Accepts LF, CR and CRLF endings and keeps blank lines as empty strings. "a\r\n\nb" gives "a", ""
// and "b"; a final line without an ending is still returned, and a trailing ending adds no extra
// line.
std::vector<std::string> readLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(std::move(line));
            // A moved-from string has no specified content, so it is cleared before the next line
            // is gathered.
            line.clear();
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(std::move(line));
    return lines;
}

void createParent(const std::string& target) {
    auto parent = pathFromUtf8(target).parent_path();
    if (!parent.empty()) fs::create_directories(parent);
}

}  // namespace

void GameManager::Init() {
    sceneObject().setPersistent();
    auto& sdk = sceneObject().addComponent<SDKManager>();
    // The version names the data directory, so it must be known before any path is read.
    AppConst::Version = sdk.ucall(4, "").value_or("");
    startTask(OnExtractCodeZip());
    engine::platform().sleepTimeout = engine::SleepTimeout::NeverSleep;
    engine::platform().targetFrameRate = AppConst::GameFrameRate;
}

// Picks the source in order of preference: a lua.zip already in the data directory, then the
// manifest route on Android, then the packaged lua.zip, and the manifest route again when there is
// no archive. The Android test comes before the packaged archive is looked for, so that lookup
// happens only on other platforms.
engine::Task GameManager::OnExtractCodeZip() {
    const std::string& P = Util::AppContentPath();
    const std::string& D = Util::DataPath();
    std::string archive = P + "lua.zip";
    fs::create_directories(pathFromUtf8(D));
    std::string copy = D + "lua.zip";
    if (exists(copy)) {
        UnZipResource();
    } else if (onAndroid()) {
        CheckExtractResource();
        co_await engine::nextFrame();
    } else if (exists(archive)) {
        copyOver(archive, copy);
        UnZipResource();
    } else {
        CheckExtractResource();
    }
    co_await engine::endOfFrame();
}

// GameScene.lua stands for the whole unpacked archive: when it is present, lua.zip is not unpacked
// again.
void GameManager::UnZipResource() {
    const std::string& D = Util::DataPath();
    if (exists(D) && exists(D + "gamelua/") && exists(D + "gamelua/GameScene.lua"))
        OnResourceInited();
    else
        UnLuaZip(D + "lua.zip", D);
}

void GameManager::UnLuaZip(const std::string& zipFilePath, std::string unZipDir) {
    if (unZipDir.empty()) unZipDir = engine::utf8FromPath(pathFromUtf8(zipFilePath).parent_path());
    if (unZipDir.empty() || unZipDir.back() != '/') unZipDir += '/';
    fs::create_directories(pathFromUtf8(unZipDir));
    unpackArchive(zipFilePath, unZipDir);
    OnResourceInited();
}

// The manifest in the data directory marks a finished copy, so the folder alone is not enough.
// When a copy is needed this returns once the task is started, and that task carries on to
// CheckExtractGameLua itself.
void GameManager::CheckExtractResource() {
    const std::string& D = Util::DataPath();
    if (exists(D) && exists(D + "lua/") && exists(D + "files.txt"))
        CheckExtractGameLua();
    else
        startTask(OnExtractResource());
}

// The result goes through a reference that is used after the suspension, so the caller must keep
// the vector alive until this task ends; awaiting it directly does so. A failed fetch throws and
// leaves the vector untouched.
engine::Task GameManager::fetchBytes(std::string source, std::vector<std::uint8_t>& bytes) {
    engine::FetchResult r = co_await engine::fetch(source);
    if (!r.ok()) throw std::runtime_error("fetch of " + source + " failed: " + r.error);
    bytes = std::move(r.bytes);
}

engine::Task GameManager::fetchInto(std::string source, std::string target) {
    // Straight into the target as the bytes come: a packaged file of any size costs no more
    // memory than a small one, and a failed fetch or write leaves no piece of it behind.
    engine::FetchResult r = co_await engine::fetchToFile(source, target);
    if (!r.ok()) throw std::runtime_error("fetch of " + source + " failed: " + r.error);
    co_await engine::nextFrame();
    co_await engine::endOfFrame();
}

engine::Task GameManager::OnExtractResource() {
    const std::string& P = Util::AppContentPath();
    const std::string& D = Util::DataPath();
    const std::string manifestSource = P + "files.txt", manifestTarget = D + "files.txt";
    // Off Android both folders may be the same place. The manifest is then source and target at
    // once, and removing it below would destroy the list about to be read.
    const bool sameManifest = !onAndroid() && samePath(manifestSource, manifestTarget);
    if (!sameManifest && exists(manifestTarget)) fs::remove(pathFromUtf8(manifestTarget));
    // D's manifest is what tells a later start that this pass is done, so it goes in place only
    // after every file it lists: a pass that fails or is cut short runs again on the next start
    // instead of leaving the scripts without the files it never copied.
    std::vector<std::uint8_t> manifest;
    if (onAndroid()) {
        co_await fetchBytes(manifestSource, manifest);
        co_await engine::nextFrame();
        co_await engine::endOfFrame();
    } else {
        manifest = engine::readFile(pathFromUtf8(manifestSource));
        co_await engine::endOfFrame();
    }
    for (const std::string& line : readLines(engine::decodeText(manifest))) {
        // "lua/a.lua|123" yields "lua/a.lua"; without a bar, find returns npos and the whole line
        // is the path.
        std::string path = line.substr(0, line.find('|'));
        if (path.empty()) continue;  // a blank line names no file
        // The manifest is packaged data like an archive, and held to the same rule: a name
        // that climbs out would read outside the package and write outside D.
        if (!isSafeEntryName(path)) {
            engine::messageLog::warning("skipped manifest entry outside the folder: " + path);
            continue;
        }
        std::string source = P + path, target = D + path;
        engine::messageLog::plain("正在解包文件:>" + source);
        createParent(target);
        if (onAndroid()) {
            co_await fetchInto(source, target);
        } else {
            // When source and target are one file, removing the target would delete the only copy,
            // so the step is skipped.
            if (!samePath(source, target)) {
                // copy_file without options reports an error if the target exists, so an old file
                // has to go first.
                if (exists(target)) fs::remove(pathFromUtf8(target));
                fs::copy_file(pathFromUtf8(source), pathFromUtf8(target));
            }
            co_await engine::endOfFrame();
        }
    }
    // Writes the bytes as they were read, not the decoded text, so the copy matches its source
    // exactly.
    if (!sameManifest) writeAll(manifestTarget, manifest);
    co_await engine::waitSeconds(0.1);
    CheckExtractGameLua();
}

void GameManager::CheckExtractGameLua() {
    const std::string& D = Util::DataPath();
    bool all = exists(D) && exists(D + "gamelua/");
    // One missing startup script is enough to start the extraction task, which then fills in just
    // the gaps.
    for (const char* name : kStartupScripts) all = all && exists(D + name);
    if (all)
        OnResourceInited();
    else
        startTask(OnExtractGameLua());
}

engine::Task GameManager::OnExtractGameLua() {
    const std::string& P = Util::AppContentPath();
    const std::string& D = Util::DataPath();
    fs::create_directories(pathFromUtf8(D + "gamelua"));
    for (const char* name : kStartupScripts) {
        std::string source = P + name, target = D + name;
        // Existing scripts are kept as they are, so a repeated run brings in only those still
        // missing.
        if (exists(target)) continue;
        if (onAndroid()) {
            co_await fetchInto(source, target);
        } else {
            copyOver(source, target);
            co_await engine::endOfFrame();
        }
    }
    OnResourceInited();
}

// The component is added before InitStart is called, because the call goes through the static
// instance rather than the returned component.
void GameManager::OnResourceInited() {
    sceneObject().addComponent<LuaManager>();
    LuaManager::instance->InitStart();
}

}  // namespace Ambrel
