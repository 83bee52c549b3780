/*
 * Recognises objects that live in LuaJIT FFI memory, so that a class's members can take them as
 * receivers. A class registers a Lua test function, kept by registry reference; ffiInstanceAt runs
 * it on a cdata value and, when it answers true, returns the address of that value's memory as the
 * object. A class with no test registered has no such instances.
 */
#include "engine/lua/bind/ffi_instances.h"

#include "engine/lua/errors.h"
#include "engine/lua/state_data.h"

namespace engine::lua {

namespace {

// Upvalue 1: the class.
int tostringInstance(lua_State* L) {
    const auto* info = static_cast<const ClassInfo*>(lua_touserdata(L, lua_upvalueindex(1)));
    return guarded(L, [&] {
        void* p = ffiInstanceAt(L, 1, *info);
        if (!p) throw BindingError("bad argument #1 to '__tostring' (object expected)");
        const std::string text = info->text ? info->text(p) : info->fullName;
        lua_pushlstring(L, text.data(), text.size());
        return 1;
    });
}

}  // namespace

void adoptFfiInstances(lua_State* L, ClassInfo& cls, int isIdx) {
    lua_pushvalue(L, isIdx);
    if (cls.ffiInstances != LUA_NOREF) luaL_unref(L, LUA_REGISTRYINDEX, cls.ffiInstances);
    cls.ffiInstances = luaL_ref(L, LUA_REGISTRYINDEX);
}

void pushFfiMetamethods(lua_State* L, const ClassInfo& cls) {
    lua_newtable(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, cls.metatable);
    for (const char* name : {"__index", "__newindex"}) {
        lua_getfield(L, -1, name);
        lua_setfield(L, -3, name);
    }
    lua_pop(L, 1);
    // The closure keeps the class by address, so cls must outlive every use of the metamethod.
    lua_pushlightuserdata(L, const_cast<ClassInfo*>(&cls));
    lua_pushcclosure(L, &tostringInstance, 1);
    lua_setfield(L, -2, "__tostring");
}

void* ffiInstanceAt(lua_State* L, int idx, const ClassInfo& cls) {
    if (cls.ffiInstances == LUA_NOREF || lua_type(L, idx) != kTypeCdata) return nullptr;
    // The pushes below would shift a negative index, so it becomes absolute: -1 with three values
    // on the stack gives 3. Pseudo-indices stay as they are.
    if (idx < 0 && idx > LUA_REGISTRYINDEX) idx = lua_gettop(L) + idx + 1;
    lua_rawgeti(L, LUA_REGISTRYINDEX, cls.ffiInstances);
    lua_pushvalue(L, idx);
    lua_call(L, 1, 1);
    const bool ours = lua_toboolean(L, -1);
    lua_pop(L, 1);
    // LuaJIT gives the address of an FFI value's data, which is where the object was made.
    return ours ? const_cast<void*>(lua_topointer(L, idx)) : nullptr;
}

const ClassInfo* ffiClassAt(lua_State* L, int idx) {
    if (lua_type(L, idx) != kTypeCdata) return nullptr;
    // Each test is a Lua call; the first class to accept the value wins.
    for (const ClassInfo* c : StateData::of(L).classes())
        if (c->ffiInstances != LUA_NOREF && ffiInstanceAt(L, idx, *c)) return c;
    return nullptr;
}

}  // namespace engine::lua
