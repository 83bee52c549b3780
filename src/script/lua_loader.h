#pragma once
// The script loader the Lua state reads script files with: the runtime's search list, plus
// named script bundles (zip packages of scripts) that the bundle mode would read from.
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/io/zip_archive.h"
#include "engine/lua/search_list.h"

namespace Ambrel {

class LuaLoader {
  public:
    // Becomes the process's one loader, replacing an earlier one; bundle mode off.
    LuaLoader();
    ~LuaLoader();
    LuaLoader(const LuaLoader&) = delete;
    LuaLoader& operator=(const LuaLoader&) = delete;

    static LuaLoader* instance();

    bool beZip = false;  // bundle mode
    // The search list of the state the loader serves.
    void use(const engine::lua::SearchList* list) { list_ = list; }

    // Registers the bundle file AppConst.PcLuaPath + lower(bundleName) when it exists and is a
    // bundle; nothing happens otherwise.
    void AddBundle(const std::string& bundleName);
    bool hasBundle(const std::string& name) const { return bundles_.count(name) != 0; }
    // A script's bytes from the first search directory that holds it; nullopt when none does.
    std::optional<std::string> ReadFile(const std::string& fileName) const;

  private:
    const engine::lua::SearchList* list_ = nullptr;
    std::map<std::string, std::unique_ptr<engine::ZipArchive>> bundles_;
};

}  // namespace Ambrel
