#pragma once
// Finalizers that raise. An error out of a __gc metamethod surfaces wherever the collector
// happened to run: as an unrelated script error, or, when that was inside compiled code, as a
// crash of the interpreter. The state cannot change how the interpreter treats such an error,
// but it can see to it that none leaves the finalizers set through its own roads: each is
// wrapped so that its error goes to the message log as an exception, and the program goes on.
//
// Guarded: ffi.gc(cdata, f), a __gc in a metatable given to ffi.metatype, the first __gc stored
// into the metatable of newproxy(true), and a __gc in a metatable that debug.setmetatable gives
// to a userdata. Out of reach: a __gc assigned again into a metatable that already has one, and
// the metatables of C modules (their finalizers are C functions). The byte-array object has no
// finalizer (its bytes are collected with it).
#include "engine/lua/lua_api.h"

namespace engine::lua {

// Installs the guards into a new state; `traceback` is the registry reference of the state's
// traceback handler.
void installFinalizerGuards(lua_State* L, int traceback);

}  // namespace engine::lua
