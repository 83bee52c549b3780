/*
 * Turns module names into relative paths, looks them up in an ordered list of directories and
 * compiles the text found. installLoaders puts two loaders behind Lua's preload loader: the search
 * list first, then the compiled-in scripts, so a file on disk takes precedence over an embedded
 * script of the same name. loadScript uses the same lookup directly from C++. Both ways end in
 * loadText, which compiles without running.
 */
#include "engine/lua/search_list.h"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "engine/lua/errors.h"
#include "engine/platform/utf8_path.h"

namespace engine::lua {

void SearchList::add(const std::string& dir) {
    std::filesystem::path p = pathFromUtf8(dir);
    // Rooted: it starts at a root directory. On Windows that admits "\games\lua" on the current
    // drive besides "C:\games\lua", and still refuses "lua" and "C:lua", whose meaning depends
    // on a working directory.
    if (dir.empty() || !p.has_root_directory())
        throw std::invalid_argument("script search directory must be a full path: '" + dir + "'");
    dirs_.push_back(std::move(p));
}

std::string SearchList::relativePath(std::string_view name) {
    constexpr std::string_view ext = ".lua";
    // Makes "ui.main" and "ui.main.lua" the same module: the ending goes first, then dots become
    // slashes, giving "ui/main.lua" for both. Were the dots replaced first, the ending would no
    // longer be recognised.
    if (name.size() > ext.size() && name.ends_with(ext)) name.remove_suffix(ext.size());
    std::string rel(name);
    for (auto& c : rel)
        if (c == '.') c = '/';
    return rel + std::string(ext);
}

// Directories are tried in the order they were added and the first regular file wins.
std::optional<std::filesystem::path> SearchList::find(std::string_view name) const {
    const std::string rel = relativePath(name);
    for (auto& dir : dirs_) {
        // Joined as text: a name starting with '/' stays inside the directory.
        const std::filesystem::path candidate = pathFromUtf8(utf8FromPath(dir) + "/" + rel);
        // A directory that cannot be examined is passed over instead of ending the search with an
        // exception.
        std::error_code ec;
        if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
    }
    return std::nullopt;
}

std::optional<std::string> SearchList::read(std::string_view name) const {
    auto path = find(name);
    if (!path) return std::nullopt;
    // Binary mode hands the bytes to Lua unchanged, without line-end translation on Windows.
    std::ifstream in(*path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

namespace {

// On success the compiled chunk is left on the stack for the caller. On failure the message is
// copied and popped before the throw, so the stack is as it was.
void loadText(lua_State* L, const std::string& text, const std::string& chunk) {
    if (luaL_loadbuffer(L, text.data(), text.size(), chunk.c_str()) != 0) {
        std::string message = lua_tostring(L, -1);
        lua_pop(L, 1);
        throw ScriptError(message, {});
    }
}

// package.loaders entry: the search list.
int searchLoader(lua_State* L) {
    // The closure holds a bare pointer, so the list must outlive the state; directories added
    // later are seen by the next require.
    auto* list = static_cast<const SearchList*>(lua_touserdata(L, lua_upvalueindex(1)));
    return guarded(L, [&] {
        const char* raw = lua_tostring(L, 1);
        if (!raw) throw BindingError("module name must be a string");
        std::string name = raw;
        auto text = list->read(name);
        if (!text) {
            std::string note =
                "\n\tno file '" + SearchList::relativePath(name) + "' in the script search list";
            lua_pushlstring(L, note.data(), note.size());
            // A returned string tells require that this loader found nothing: it collects the note
            // and asks the next loader. A syntax error in a found file is thrown instead, which
            // ends the search.
            return 1;
        }
        // The leading "@" makes Lua treat the chunk name as a file name, so messages read
        // "ui/main.lua:12:". The path is relative, whichever directory held the file.
        loadText(L, *text, "@" + SearchList::relativePath(name));
        return 1;
    });
}

// package.loaders entry: the compiled-in support scripts.
int embeddedLoader(lua_State* L) {
    return guarded(L, [&] {
        const char* raw = lua_tostring(L, 1);
        if (!raw) throw BindingError("module name must be a string");
        std::string name = raw;
        for (auto& s : embeddedScripts())
            if (name == s.module) {
                loadText(L, s.source, "@" + SearchList::relativePath(name));
                return 1;
            }
        std::string note = "\n\tno compiled-in runtime script '" + name + "'";
        lua_pushlstring(L, note.data(), note.size());
        return 1;
    });
}

}  // namespace

void installLoaders(lua_State* L, const SearchList& list) {
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "loaders");
    // Keep the preload loader (1); replace the Lua and C file loaders.
    for (int i = int(lua_objlen(L, -1)); i >= 2; --i) {
        // Goes from the end down, so the list never has a gap: with four loaders, slots 4, 3 and 2
        // are emptied, then 2 and 3 are filled again.
        lua_pushnil(L);
        lua_rawseti(L, -2, i);
    }
    lua_pushlightuserdata(L, const_cast<SearchList*>(&list));
    lua_pushcclosure(L, &searchLoader, 1);
    lua_rawseti(L, -2, 2);
    lua_pushcfunction(L, &embeddedLoader);
    lua_rawseti(L, -2, 3);
    lua_pop(L, 2);
}

// Compiles the script and leaves its function on the stack for the caller to run. A missing file
// throws here, as there is no further loader to ask, and the compiled-in scripts are not
// consulted.
void loadScript(lua_State* L, const SearchList& list, std::string_view name) {
    auto text = list.read(name);
    if (!text)
        throw std::runtime_error("script file '" + std::string(name) +
                                 "' is in none of the script search directories");
    loadText(L, *text, "@" + SearchList::relativePath(name));
}

}  // namespace engine::lua
