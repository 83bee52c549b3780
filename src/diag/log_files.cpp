/*
 * Builds the names the log writes under and reads them back: a folder chosen from the platform's
 * identity and directories, a file name made of day and number, and a folder scan that recovers
 * the highest number used for a day. The scan depends on the underscore layout that the name
 * builder produces, so the two must change together. Nothing here creates a folder or a file, and
 * no state is kept between calls.
 */
#include "src/diag/log_files.h"

#include <charconv>
#include <filesystem>
#include <system_error>

#include "engine/platform/utf8_path.h"

namespace Ambrel {
namespace {

namespace fs = std::filesystem;

std::string_view trimTrailingSeparators(std::string_view path) {
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) path.remove_suffix(1);
    return path;
}

// The folder that holds the last folder of `path`, with its separator kept at the end.
std::string_view parentWithSeparator(std::string_view path) {
    // Trimming comes first so that "/work/Shop/Assets/" gives "/work/Shop/", not the whole path
    // again.
    path = trimTrailingSeparators(path);
    auto cut = path.find_last_of("/\\");
    return cut == std::string_view::npos ? std::string_view{} : path.substr(0, cut + 1);
}

bool parseFileNo(std::string_view piece, int& out) {
    if (piece.empty()) return false;
    // from_chars would accept a leading minus, so "-1" has to be turned away here.
    for (char c : piece)
        if (c < '0' || c > '9') return false;
    // A digit string too large for int comes back as an error code and is rejected, not wrapped.
    auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), out);
    return ec == std::errc{} && end == piece.data() + piece.size();
}

}  // namespace

std::string logDirectoryFor(const engine::Platform& p) {
    using engine::RuntimePlatform;
    if (p.identity == RuntimePlatform::WindowsDesktop && !p.writableDirChosen) {
        // Only the asset folder itself is taken off the end; its name may well occur higher up
        // the path too (a "Data" folder inside "Data Games"), and those occurrences stay.
        return std::string(parentWithSeparator(p.assetDir)) + "/RunResource/Log/";
    }
    if (engine::isEditor(p.identity)) {
        std::string assets = p.assetDir;
        for (char& c : assets)
            if (c == '\\') c = '/';
        std::string_view project = trimTrailingSeparators(parentWithSeparator(assets));
        auto slash = project.rfind('/');
        // The slash stays on the name as the joint to the data folder: assets in
        // "/work/Shop/Assets" add "/Shop". The view points into `assets`, which must stay alive
        // until the return.
        std::string_view projectName =
            slash == std::string_view::npos ? std::string_view{} : project.substr(slash);
        return p.writableDataDir + std::string(projectName) + "/RunResource/Log/";
    }
    return p.writableDataDir + "/Log/";
}

std::string logFileName(std::string_view day, int fileNo) {
    std::string name = "log_";
    name += day;
    name += '_';
    name += std::to_string(fileNo);
    name += ".log";
    return name;
}

int highestFileNo(const std::string& dir, std::string_view day, int start) {
    // `start` is the floor: files 2 and 7 with start 3 give 7, while a folder that cannot be
    // opened gives 3.
    int best = start;
    std::error_code ec;
    fs::directory_iterator it(engine::pathFromUtf8(dir), ec);
    if (ec) return best;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        std::error_code typeEc;
        // A failed type query counts as not a directory, so the entry is still judged by its name.
        if (it->is_directory(typeEc)) continue;
        std::string name = engine::utf8FromPath(it->path().filename());
        auto dot = name.rfind('.');
        if (dot == std::string::npos) continue;
        std::string_view stem(name.data(), dot);
        auto first = stem.find('_');
        if (first == std::string_view::npos) continue;
        auto second = stem.find('_', first + 1);
        if (second == std::string_view::npos) continue;
        // Exactly two underscores are accepted, so a stem such as "log_DAY_1_2" is skipped.
        if (stem.find('_', second + 1) != std::string_view::npos) continue;
        if (stem.substr(first + 1, second - first - 1) != day) continue;
        int n = 0;
        if (parseFileNo(stem.substr(second + 1), n) && n > best) best = n;
    }
    return best;
}

bool usesCrLf(engine::RuntimePlatform p) {
    return p == engine::RuntimePlatform::WindowsDesktop ||
           p == engine::RuntimePlatform::WindowsEditor;
}

}  // namespace Ambrel
