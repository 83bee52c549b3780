/*
 * Holds the process-wide platform description and derives its directories from an identity, a
 * package path and a writable folder. The host's defaults are built on first use. A reset assigns
 * fresh ones into the same object, so references obtained earlier stay valid and see the new
 * values.
 */
#include "engine/platform/platform.h"

#include <array>
#include <cstdlib>
#include <filesystem>
#include <utility>

#include "engine/platform/utf8_path.h"

namespace engine {
namespace {

// Serves both directions of the name conversion. A new identity needs a row and a larger array
// size; without a row it is named "unknown" and cannot be parsed.
constexpr std::array<std::pair<RuntimePlatform, std::string_view>, 8> kNames{{
    {RuntimePlatform::LinuxDesktop, "linux"},
    {RuntimePlatform::WindowsDesktop, "windows"},
    {RuntimePlatform::WindowsEditor, "windows-editor"},
    {RuntimePlatform::OSXDesktop, "osx"},
    {RuntimePlatform::OSXEditor, "osx-editor"},
    {RuntimePlatform::LinuxEditor, "linux-editor"},
    {RuntimePlatform::Android, "android"},
    {RuntimePlatform::IPhone, "ios"},
}};

std::string hostWritableDir() {
    // An empty variable counts as unset; otherwise the result would be "/ambrel" at the file
    // system root.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return std::string(xdg) + "/ambrel";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.local/share/ambrel";
    return utf8FromPath(std::filesystem::temp_directory_path() / "ambrel");
}

Platform hostDefaults() {
    std::error_code ec;
    // With `ec` passed, a failed lookup gives an empty path instead of an exception.
    auto cwd = utf8FromPath(std::filesystem::current_path(ec));
    return Platform::make(RuntimePlatform::LinuxDesktop, cwd, hostWritableDir());
}

}  // namespace

std::string_view platformName(RuntimePlatform p) {
    for (auto& [id, name] : kNames)
        if (id == p) return name;
    return "unknown";
}

// The match is exact and case-sensitive: "Windows" gives nullopt.
std::optional<RuntimePlatform> parsePlatform(std::string_view name) {
    for (auto& [id, n] : kNames)
        if (n == name) return id;
    return std::nullopt;
}

bool isEditor(RuntimePlatform p) {
    return p == RuntimePlatform::WindowsEditor || p == RuntimePlatform::OSXEditor ||
           p == RuntimePlatform::LinuxEditor;
}

// Desktop players are neither mobile nor editor, so one test's false does not imply the other's
// true.
bool isMobile(RuntimePlatform p) {
    return p == RuntimePlatform::Android || p == RuntimePlatform::IPhone;
}

Platform Platform::make(RuntimePlatform identity, const std::string& package,
                        const std::string& writableDir) {
    Platform p;
    p.identity = identity;
    p.applicationDataPath = package;
    p.writableDataDir = writableDir;
    std::error_code ec;
    p.workingDirectory = utf8FromPath(std::filesystem::current_path(ec));
    if (identity == RuntimePlatform::Android)
        p.assetDir = "jar:file://" + package + "!/" + std::string(kAssetFolder);
    else if (identity == RuntimePlatform::IPhone)
        p.assetDir = package + "/Raw";  // an iOS application's packaged files live there
    else
        p.assetDir = package + "/" + std::string(kAssetFolder);
    return p;
}

Platform& platform() {
    static Platform p = hostDefaults();
    return p;
}

void resetPlatform() {
    platform() = hostDefaults();
}

}  // namespace engine
