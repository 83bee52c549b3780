/*
 * Fills a state's _LOADED table with native modules, so that require finds them already there. For
 * each entry openNativeModules() takes the linked opener, or else looks for a shared library in
 * the given folder, then runs the opener protected and notes the outcome in a ModuleReport. A
 * failure is logged and the loop goes on, so one broken module does not keep the rest from
 * opening. The two cjson modules come last, on a path of their own.
 */
#include "engine/lua/native_modules.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <system_error>

#include "engine/core/log.h"
#include "engine/platform/utf8_path.h"

extern "C" {
int luaopen_cjson(lua_State* L);
int luaopen_cjson_safe(lua_State* L);
int luaopen_lpeg(lua_State* L);
int luaopen_socket_core(lua_State* L);
#if defined(AMBREL_LUA_PUC)
int luaopen_bit(lua_State* L);  // LuaBitOp; LuaJIT declares its own in lualib.h
#endif
#if defined(AMBREL_LUA_HAVE_PB)
int luaopen_pb(lua_State* L);
#endif
#if defined(AMBREL_LUA_HAVE_SPROTO)
int luaopen_sproto_core(lua_State* L);
#endif
#if defined(AMBREL_LUA_HAVE_PBC)
int luaopen_protobuf_c(lua_State* L);
#endif
}

namespace engine::lua {

namespace {

#if defined(AMBREL_LUA_HAVE_PB)
// A null opener marks a module left out of the build; openNativeModules() then searches the native
// folder for it.
constexpr lua_CFunction kPb = &luaopen_pb;
#else
constexpr lua_CFunction kPb = nullptr;
#endif
#if defined(AMBREL_LUA_HAVE_SPROTO)
constexpr lua_CFunction kSproto = &luaopen_sproto_core;
#else
constexpr lua_CFunction kSproto = nullptr;
#endif
#if defined(AMBREL_LUA_HAVE_PBC)
constexpr lua_CFunction kPbc = &luaopen_protobuf_c;
#else
constexpr lua_CFunction kPbc = nullptr;
#endif

const NativeModule kStandard[] = {
    {"pb", "luaopen_pb", kPb},
    {"sproto.core", "luaopen_sproto_core", kSproto},
    {"protobuf.c", "luaopen_protobuf_c", kPbc},
    {"lpeg", "luaopen_lpeg", &luaopen_lpeg},
    {"bit", "luaopen_bit", &luaopen_bit},
    {"socket.core", "luaopen_socket_core", &luaopen_socket_core},
};

#ifdef _WIN32
constexpr const char* kLibrarySuffix = ".dll";

void* openLibrary(const std::filesystem::path& path, std::string& error) {
    HMODULE h = LoadLibraryW(path.c_str());
    if (!h) error = "cannot be loaded (system error " + std::to_string(GetLastError()) + ")";
    return reinterpret_cast<void*>(h);
}

void* findSymbol(void* library, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}
#else
constexpr const char* kLibrarySuffix = ".so";

void* openLibrary(const std::filesystem::path& path, std::string& error) {
    // RTLD_NOW makes unresolved functions fail here, where the reason can be reported, and not at
    // a later call; RTLD_LOCAL keeps the library's symbols out of the lookup for libraries loaded
    // afterwards.
    void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) error = dlerror();
    return h;
}

void* findSymbol(void* library, const char* name) {
    return dlsym(library, name);
}
#endif

// Dots become folders: "socket.core" gives "socket/core.so", or "socket/core.dll" on Windows.
std::string libraryName(const NativeModule& m) {
    std::string rel = m.name;
    for (auto& c : rel)
        if (c == '.') c = '/';
    return rel + kLibrarySuffix;
}

// Libraries stay loaded for the life of the process: a closed state's code may still be on the
// way out, and reopening is cheap. `where` stays empty when the folder simply has no library
// of that name.
lua_CFunction loadFromFolder(const std::filesystem::path& dir, const NativeModule& m,
                             std::string& where) {
    auto path = dir / libraryName(m);
    std::error_code ec;
    // Without the test for an empty dir, a bare name would be looked up in the working directory.
    // The error_code overload makes an unreadable path count as absent instead of throwing.
    if (dir.empty() || !std::filesystem::is_regular_file(path, ec)) return nullptr;
    static std::map<std::string, void*> handles;
    // A reference into the map, so the assignment below also stores the handle. A failed load
    // leaves the entry null, and the next state that asks tries the file again.
    void*& h = handles[utf8FromPath(path)];
    std::string error;
    if (!h) h = openLibrary(path, error);
    if (!h) {
        where = utf8FromPath(path) + ": " + error;
        return nullptr;
    }
    auto fn = reinterpret_cast<lua_CFunction>(findSymbol(h, m.opener));
    if (!fn) {
        where = utf8FromPath(path) + " has no " + m.opener;
        return nullptr;
    }
    where = utf8FromPath(path);
    return fn;
}

// One line for every module that is neither linked nor in the folder, said once per process:
// a game restarts its state many times, and the answer does not change.
void reportAbsent(const std::vector<const NativeModule*>& absent,
                  const std::filesystem::path& dir) {
    if (absent.empty()) return;
    std::string names, files;
    for (std::size_t i = 0; i < absent.size(); ++i) {
        // Three modules a, b and c read "a, b and c": no joint before the first, " and " before
        // the last, a comma otherwise.
        const char* joint = i == 0 ? "" : i + 1 == absent.size() ? " and " : ", ";
        names += joint + ("'" + std::string(absent[i]->name) + "' (" + absent[i]->opener + ")");
        files += (i == 0 ? "" : ", ") + libraryName(*absent[i]);
    }
    const bool one = absent.size() == 1;
    const std::string them = one ? "it" : "them";
    std::string text = std::string("native Lua module") + (one ? " " : "s ") + names +
                       (one ? " is" : " are") + " not available: not linked into this build";
    if (dir.empty())
        text += ", and no native-module folder to load " + them + " from";
    else
        text += ", and not in " + utf8FromPath(dir) + " (as " + files + ")";
    text += "; scripts that require " + them + " will fail";
    static std::mutex lock;
    static std::set<std::string> said;
    {
        std::lock_guard g(lock);
        // The whole text is the key, so another folder or another set of absent modules is still
        // reported. The lock ends before the message is logged.
        if (!said.insert(text).second) return;
    }
    messageLog::warning(text);
}

bool isLoaded(lua_State* L, const char* name) {
    lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
    lua_getfield(L, -1, name);
    bool loaded = !lua_isnil(L, -1);
    lua_pop(L, 2);
    return loaded;
}

// Runs one opener protected; what it returns goes into _LOADED when it registered nothing.
bool open(lua_State* L, const char* name, lua_CFunction opener, std::string& error) {
    const int top = lua_gettop(L);
    lua_pushcfunction(L, opener);
    lua_pushstring(L, name);
    if (lua_pcall(L, 1, 1, 0) != 0) {
        // lua_tostring gives null for an error value that is neither a string nor a number, hence
        // the fallback text.
        error = lua_tostring(L, -1) ? lua_tostring(L, -1) : "error in the opener";
        lua_settop(L, top);
        return false;
    }
    // isLoaded() leaves the stack balanced, so -1 is still the opener's result. An opener that
    // returns nothing yields nil here, since one result was asked for; then nothing is stored, yet
    // the module counts as opened.
    if (!isLoaded(L, name) && !lua_isnil(L, -1)) {
        lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
        lua_pushvalue(L, -2);
        lua_setfield(L, -2, name);
        lua_pop(L, 1);
    }
    lua_settop(L, top);
    return true;
}

}  // namespace

std::span<const NativeModule> standardModules() {
    return kStandard;
}

std::vector<ModuleReport> openNativeModules(lua_State* L, const std::filesystem::path& nativeDir,
                                            std::span<const NativeModule> modules) {
    std::vector<ModuleReport> reports;
    std::vector<const NativeModule*> absent;
    const int top = lua_gettop(L);
    for (auto& m : modules) {
        ModuleReport r{m.name, false, {}};
        lua_CFunction opener = m.linked;
        if (opener)
            r.from = "linked";
        else
            opener = loadFromFolder(nativeDir, m, r.from);
        // With no opener, r.from tells two cases apart: empty means no library file was found,
        // which goes into the joint warning; otherwise it holds why an existing file could not be
        // used, which is logged on its own.
        if (!opener && r.from.empty()) {
            absent.push_back(&m);
            r.from = "absent";
        } else if (!opener) {
            messageLog::warning(std::string("native Lua module '") + m.name + "' (" + m.opener +
                                ") is not available: " + r.from +
                                "; scripts that require it will fail");
        } else if (std::string error; !open(L, m.name, opener, error)) {
            r.from = error;
            messageLog::error(std::string("native Lua module '") + m.name +
                              "' failed to open: " + error);
        } else {
            r.opened = true;
        }
        reports.push_back(std::move(r));
    }
    reportAbsent(absent, nativeDir);

    // cjson and cjson.safe register nothing themselves: the host stores them by name.
    lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
    for (auto [name, opener] :
         {std::pair{"cjson", &luaopen_cjson}, std::pair{"cjson.safe", &luaopen_cjson_safe}}) {
        lua_pushcfunction(L, opener);
        if (lua_pcall(L, 0, 1, 0) != 0) {
            messageLog::error(std::string("native Lua module '") + name +
                              "' failed to open: " + lua_tostring(L, -1));
            // Takes the error message off so that _LOADED is on top again for the next pass, whose
            // lua_setfield expects it just below the module.
            lua_pop(L, 1);
            reports.push_back({name, false, "opener failed"});
            continue;
        }
        lua_setfield(L, -2, name);
        reports.push_back({name, true, "linked"});
    }
    lua_settop(L, top);
    return reports;
}

}  // namespace engine::lua
