/*
 * Tracks the process's current script loader and reads scripts through the search list it was
 * given by use(). Opened zip bundles go into a separate map, which ReadFile does not consult.
 */
#include "src/script/lua_loader.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "src/boot/paths/app_const.h"

namespace Ambrel {
namespace {

LuaLoader* gInstance = nullptr;

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

void eraseAll(std::string& s, const std::string& piece) {
    for (auto at = s.find(piece); at != std::string::npos; at = s.find(piece))
        s.erase(at, piece.size());
}

}  // namespace

LuaLoader::LuaLoader() {
    gInstance = this;
}
LuaLoader::~LuaLoader() {
    // A loader already replaced by a newer one must not clear the newer one's pointer.
    if (gInstance == this) gInstance = nullptr;
}
LuaLoader* LuaLoader::instance() {
    return gInstance;
}

void LuaLoader::AddBundle(const std::string& bundleName) {
    std::string file = AppConst::PcLuaPath + lower(bundleName);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return;
    std::unique_ptr<engine::ZipArchive> bundle;
    try {
        bundle = std::make_unique<engine::ZipArchive>(file);
    } catch (const std::exception&) {
        return;  // not a bundle
    }
    std::string name = bundleName;
    // Only the key loses these pieces, and before lowering, so the match is case-sensitive:
    // "lua/UI" is stored as "ui", but "Lua/UI" as "lua/ui".
    eraseAll(name, "lua/");
    eraseAll(name, AppConst::ExtName);
    bundles_[lower(name)] = std::move(bundle);
}

std::optional<std::string> LuaLoader::ReadFile(const std::string& fileName) const {
    if (!list_) return std::nullopt;
    return list_->read(fileName);
}

}  // namespace Ambrel
