/* A native Lua module that the tests load from a native-module folder. */
#include <lauxlib.h>
#include <lua.h>

static int answer(lua_State* L) {
    lua_pushnumber(L, 42);
    return 1;
}

int luaopen_testmod_core(lua_State* L) {
    lua_newtable(L);
    lua_pushcfunction(L, answer);
    lua_setfield(L, -2, "answer");
    return 1;
}
