#pragma once
// Where scripts come from: an ordered list of rooted directories (the first that holds a script
// wins), and the loader that `require` and the runtime's own file runs go through. The standard
// file loaders are replaced, so a script is never read from anywhere else; the runtime's support
// scripts are also compiled in and found after the list.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/lua/lua_api.h"

namespace engine::lua {

class SearchList {
  public:
    // Throws std::invalid_argument for a directory that is not rooted. A directory that does
    // not exist is accepted (and skipped by lookups).
    void add(const std::string& dir);
    const std::vector<std::filesystem::path>& dirs() const { return dirs_; }

    // The script's path relative to a search directory: "a.b" and "a/b.lua" give "a/b.lua",
    // "Game.lua" gives "Game.lua".
    static std::string relativePath(std::string_view name);
    // The first existing file for the name, or nullopt.
    std::optional<std::filesystem::path> find(std::string_view name) const;
    // The bytes of that file, or nullopt when no directory holds it.
    std::optional<std::string> read(std::string_view name) const;

  private:
    std::vector<std::filesystem::path> dirs_;
};

struct EmbeddedScript {
    const char* module;  // "runtime.beat"
    const char* source;
};
const std::vector<EmbeddedScript>& embeddedScripts();

// The relative folder (under the framework root) of the runtime's support scripts.
inline constexpr std::string_view kSupportScriptFolder = "/Runtime/Lua";

// Puts the search-list loader and the compiled-in support scripts into package.loaders, in
// place of the file system loaders. `list` must outlive the state.
void installLoaders(lua_State* L, const SearchList& list);

// Loads the script `name` found through the list as a function on the stack; throws
// std::runtime_error when it is missing and ScriptError for a syntax error.
void loadScript(lua_State* L, const SearchList& list, std::string_view name);

}  // namespace engine::lua
