#pragma once
// The Lua C interface of whichever interpreter the build chose (LuaJIT by default, PUC Lua 5.1
// with AMBREL_LUA_PUC). Both speak the Lua 5.1 interface.
#include <lua.hpp>

namespace engine::lua {

#if defined(AMBREL_LUA_PUC)
inline constexpr bool kLuaJit = false;
#else
inline constexpr bool kLuaJit = true;
#endif

// lua_type of an FFI value (cdata) under LuaJIT; no PUC Lua value has it.
inline constexpr int kTypeCdata = 10;

}  // namespace engine::lua
