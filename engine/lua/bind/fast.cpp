/*
 * Puts a fast row's script function in the place of a class's bound method under LuaJIT. The first
 * install in a state runs the Lua chunk with the shared constants and the addresses of two C
 * helpers, and keeps the builder it returns in the registry for later rows. What a C call cannot
 * return directly, a result's size or the fact that NaN was the real value, waits in the class's
 * fastResult, where the helpers read it.
 */
#include "engine/lua/bind/fast.h"

#include <stdexcept>

#include "engine/lua/bind/chunks.h"
#include "engine/lua/state_data.h"

namespace engine::lua::fast {

namespace {

// The names the script side knows the kinds by: one list, indexed by the enums.
constexpr const char* kArgNames[] = {"number", "boolean", "string", "bytes"};
// The order must follow ResultKind, which starts with None and so runs one ahead of ArgKind:
// String is 3 here but 2 in kArgNames.
constexpr const char* kResultNames[] = {"none", "number", "boolean", "string", "bytes"};

Box* liveBox(void* payload) {
    auto* b = static_cast<Box*>(payload);
    return b && b->mark == Box::markFor(b) ? b : nullptr;
}

// The size sits on the class, shared by its instances, so it has to be read before another string
// or bytes call on the class replaces it.
double resultSize(void* payload) {
    Box* b = liveBox(payload);
    return b ? double(b->cls->fastResult.size) : 0;
}

// Clears the flag as it reads it: left set, it would make a later NaN that means "go slow" pass
// for a real value.
int wasNan(void* payload) {
    Box* b = liveBox(payload);
    if (!b || !b->cls->fastResult.nan) return 0;
    b->cls->fastResult.nan = false;
    return 1;
}

template <class F>
void* address(F* f) {
    return reinterpret_cast<void*>(f);
}

// Pushes the function that builds a row's script function, loading it once per state; nil
// where the FFI is missing.
void pushBuilder(lua_State* L) {
    StateData& core = StateData::of(L);
    if (core.fastBuilder == LUA_NOREF) {
        loadChunk(L, "fast");
        lua_newtable(L);
        lua_pushinteger(L, kDone);
        lua_setfield(L, -2, "done");
        lua_pushinteger(L, kMaxArgs);
        lua_setfield(L, -2, "maxArgs");
        lua_newtable(L);
        for (const char* n : kResultNames) {
            lua_pushstring(L, n);
            lua_setfield(L, -2, n);
        }
        for (const char* n : kArgNames) {
            lua_pushstring(L, n);
            lua_setfield(L, -2, n);
        }
        lua_setfield(L, -2, "kinds");
        lua_pushlightuserdata(L, address(&resultSize));
        lua_setfield(L, -2, "resultSize");
        lua_pushlightuserdata(L, address(&wasNan));
        lua_setfield(L, -2, "wasNan");
        // The builder chunk's second argument is the byte module's make, or nil without that
        // module. At -3 lies the options table, under the module and its type.
        if (core.bytesModule != LUA_NOREF) {
            lua_rawgeti(L, LUA_REGISTRYINDEX, core.bytesModule);
            lua_getfield(L, -1, "type");
            lua_setfield(L, -3, "bytesType");
            lua_getfield(L, -1, "make");
            lua_remove(L, -2);
        } else {
            lua_pushnil(L);
        }
        if (lua_pcall(L, 2, 1, 0) != 0) {
            std::string why = lua_tostring(L, -1);
            lua_pop(L, 1);
            throw std::logic_error("fast calls: " + why);
        }
        // A nil from the chunk is stored as LUA_REFNIL, which differs from LUA_NOREF, so the chunk
        // is not run again and the read below pushes nil.
        core.fastBuilder = luaL_ref(L, LUA_REGISTRYINDEX);
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, core.fastBuilder);
}

}  // namespace

void install(lua_State* L, const ClassInfo& cls, const Row& row) {
    if constexpr (!kLuaJit) return;
    if (!StateData::of(L).fastCalls) return;
    const int top = lua_gettop(L);
    pushBuilder(L);
    if (lua_isnil(L, -1)) {
        lua_settop(L, top);
        return;
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, cls.metatable);
    lua_rawgeti(L, LUA_REGISTRYINDEX, cls.methods);
    // The bound function must already be in the method table, since the builder receives it here
    // before its entry is replaced below.
    lua_getfield(L, -1, row.name.c_str());
    lua_remove(L, -2);
    lua_newtable(L);
    lua_pushlightuserdata(L, row.function);
    lua_setfield(L, -2, "fn");
    lua_pushstring(L, kResultNames[int(row.result)]);
    lua_setfield(L, -2, "result");
    lua_pushinteger(L, row.required);
    lua_setfield(L, -2, "required");
    lua_newtable(L);
    for (std::size_t i = 0; i < row.args.size(); ++i) {
        lua_pushstring(L, kArgNames[int(row.args[i])]);
        lua_rawseti(L, -2, int(i + 1));
    }
    lua_setfield(L, -2, "args");
    lua_newtable(L);
    // These follow the required arguments: with two args and required 1, defaults[1] is the value
    // of args[2].
    for (std::size_t i = 0; i < row.defaults.size(); ++i) {
        lua_pushnumber(L, row.defaults[i]);
        lua_rawseti(L, -2, int(i + 1));
    }
    lua_setfield(L, -2, "defaults");
    lua_pushstring(L, (cls.fullName + "." + row.name).c_str());
    if (lua_pcall(L, 4, 1, 0) != 0) {
        std::string why = lua_tostring(L, -1);
        lua_settop(L, top);
        throw std::logic_error(cls.fullName + "." + row.name + ": " + why);
    }
    // Where scripts find the method: the instances' method table and the class table.
    for (int table : {cls.methods, cls.classTable}) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, table);
        lua_pushstring(L, row.name.c_str());
        lua_pushvalue(L, -3);
        // A raw write, so a __newindex on either table does not run.
        lua_rawset(L, -3);
        lua_pop(L, 1);
    }
    lua_settop(L, top);
}

}  // namespace engine::lua::fast
