/*
 * Works out the data, package and URL folders from the platform settings and finds resource files
 * in them. The three Util getters compute their path on the first call and return the cached text
 * from then on, so the platform and AppConst::Version must be set before. The search list is
 * separate: it is walked afresh on each lookup.
 */
#include "src/boot/paths/util.h"

#include <algorithm>
#include <filesystem>

#include "engine/platform/platform.h"
#include "engine/platform/utf8_path.h"
#include "src/boot/paths/app_const.h"

namespace fs = std::filesystem;
using engine::RuntimePlatform;

namespace Ambrel {
namespace {

std::string assetFolderPath() {
    return engine::platform().applicationDataPath + "/" + std::string(AppConst::AssetDir) + "/";
}

bool consolePlatform(RuntimePlatform) {
    return false;
}  // no console targets are built

// Looks at direct entries only; a folder that is missing or cannot be opened counts as having no
// file.
bool hasFileDirectlyIn(const fs::path& dir) {
    std::error_code ec;
    for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); ++it)
        if (it->is_regular_file(ec)) return true;
    return false;
}

}  // namespace

std::string dataPathFor(const std::string& version) {
    std::string v = version;
    std::replace(v.begin(), v.end(), '.', '_');
    const auto& p = engine::platform();
    // A chosen data folder takes the phones' layout on every platform: the package itself is
    // never written, and each application version gets its own folder.
    if (engine::isMobile(p.identity) || p.writableDirChosen)
        return p.writableDataDir + "/" + v + "/";
    if (p.identity == RuntimePlatform::OSXEditor) {
        const auto& a = p.applicationDataPath;
        // Puts the version folder beside the application data folder: "/proj/Assets" gives
        // "/proj/1_0/". Without a slash, rfind + 1 wraps to 0 and the result is just "1_0/".
        return a.substr(0, a.rfind('/') + 1) + v + "/";
    }
    return assetFolderPath();
}

const std::string& Util::DataPath() {
    if (_dataPath.empty()) _dataPath = dataPathFor(AppConst::Version);
    return _dataPath;
}

const std::string& Util::AppContentPath() {
    if (!_contentPath.empty()) return _contentPath;
    const auto& p = engine::platform();
    if (p.identity == RuntimePlatform::IPhone)
        _contentPath = p.applicationDataPath + "/Raw/";
    else if (p.identity == RuntimePlatform::Android)
        _contentPath = "jar:file://" + p.applicationDataPath + "!/assets/";
    else
        _contentPath = assetFolderPath();
    return _contentPath;
}

const std::string& Util::GetRelativePath() {
    if (!_relativePath.empty()) return _relativePath;
    const auto& p = engine::platform();
    if (engine::isEditor(p.identity)) {
        std::string cwd = p.workingDirectory;
        std::replace(cwd.begin(), cwd.end(), '\\', '/');
        _relativePath = "file://" + cwd + "/Assets/" + std::string(AppConst::AssetDir) + "/";
    } else if (engine::isMobile(p.identity) || consolePlatform(p.identity)) {
        // This also fixes the cached data path if nothing has asked for it yet.
        _relativePath = "file:///" + DataPath();
    } else {
        _relativePath = "file://" + p.assetDir + "/";
    }
    return _relativePath;
}

void Util::AddResSearchPath(const std::string& path) {
    // The directory should end with "/", because lookups join it to the file name without adding
    // one.
    _resSearchPaths.push_back(path);
}

std::string Util::GetResSearchPath(const std::string& path) {
    std::error_code ec;
    for (auto& dir : _resSearchPaths)
        if (fs::is_regular_file(engine::pathFromUtf8(dir + path), ec)) return dir + path;
    // Returned without checking that the file exists.
    return engine::platform().assetDir + "/" + path;
}

int Util::CheckRuntimeFile() {
    if (!engine::isEditor(engine::platform().identity)) return 0;
    std::error_code ec;
    const fs::path a = engine::pathFromUtf8(assetFolderPath());
    // The package is checked first, so -1 hides a missing binding folder.
    if (!fs::is_directory(a, ec) || !hasFileDirectlyIn(a) || !fs::exists(a / "files.txt", ec))
        return -1;
    const fs::path g = engine::pathFromUtf8(AppConst::FrameworkRoot() + kGeneratedBindingDir);
    if (!fs::is_directory(g, ec) || !hasFileDirectlyIn(g)) return -2;
    return 0;
}

void Util::resetForTests() {
    _dataPath.clear();
    _relativePath.clear();
    _contentPath.clear();
    _resSearchPaths.clear();
}

}  // namespace Ambrel
