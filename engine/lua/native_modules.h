#pragma once
// The native Lua modules opened into every new state, in a fixed order, by their standard entry
// points. A module may be linked into the build, or, when it is not, loaded from the native-
// module folder (a shared library per module, laid out as Lua's C loader expects: "pb.so",
// "sproto/core.so", "protobuf/c.so"). The modules that are neither are named in one warning of
// the message log, once per process for the same modules and folder, and the state works
// without them.
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "engine/lua/lua_api.h"

namespace engine::lua {

struct NativeModule {
    const char* name;      // module name: "sproto.core"
    const char* opener;    // entry point: "luaopen_sproto_core"
    lua_CFunction linked;  // the entry point when linked into the build, else null
};

// Openers 1..6 (protobuf, sproto, pbc, LPeg, bit, LuaSocket core), each registered as its opener
// does it (what it returns is stored under its module name when it registers nothing itself).
std::span<const NativeModule> standardModules();

struct ModuleReport {
    std::string name;
    bool opened = false;
    std::string from;  // "linked", a library path, or why it is missing
};

// Runs the openers of `modules` in order, then stores cjson and cjson.safe in the table of loaded
// modules. Leaves the stack as it found it.
std::vector<ModuleReport> openNativeModules(lua_State* L, const std::filesystem::path& nativeDir,
                                            std::span<const NativeModule> modules);

}  // namespace engine::lua
