/*
 * Samples the Lua heap size and counts collection cycles through an unreachable userdata whose
 * finalizer replaces it. A registry flag shared by watchGc() and the finalizer keeps a second
 * sentinel from being placed while one waits.
 */
#include "engine/lua/gc_watch.h"

#include "engine/core/profile/profile.h"
#include "engine/lua/lua_api.h"

namespace engine::lua {
namespace {

// The registry key of the flag "a sentinel waits" (its address is unique).
char kWaiting;

void placeSentinel(lua_State* L);

int sentinelCollected(lua_State* L) {
    profile::totals().gcCycles.add(1);
    profile::instant("GC cycle");
    lua_pushlightuserdata(L, &kWaiting);
    // With the profiler off the flag turns false and no successor is placed; the next watchGc()
    // call finds nothing waiting and starts the chain again.
    lua_pushboolean(L, profile::active());
    lua_rawset(L, LUA_REGISTRYINDEX);
    if (profile::active()) placeSentinel(L);
    return 0;
}

void placeSentinel(lua_State* L) {
    lua_newuserdata(L, 1);
    lua_createtable(L, 0, 1);
    lua_pushcfunction(L, &sentinelCollected);
    lua_setfield(L, -2, "__gc");
    lua_setmetatable(L, -2);
    lua_pop(L, 1);  // unreachable from now on
}

}  // namespace

void watchGc(lua_State* L) {
    if (!L) return;
    profile::counter("Lua heap KB", lua_gc(L, LUA_GCCOUNT, 0));
    lua_pushlightuserdata(L, &kWaiting);
    lua_rawget(L, LUA_REGISTRYINDEX);
    const bool waiting = lua_toboolean(L, -1);
    lua_pop(L, 1);
    if (waiting) return;
    lua_pushlightuserdata(L, &kWaiting);
    lua_pushboolean(L, 1);
    lua_rawset(L, LUA_REGISTRYINDEX);
    placeSentinel(L);
}

}  // namespace engine::lua
