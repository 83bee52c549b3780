#pragma once
// Instances in FFI memory. Under LuaJIT a plain class's script side may make its instances as
// FFI values of one struct type whose memory holds the C++ object, constructed there in place.
// Making one then costs an allocation inside compiled code and, as long as the object owns no
// memory outside itself, no finalizer at all, where a box always needs one (its shared owner).
// The script side attaches a finalizer (ffi.gc) once the object takes memory of its own, and
// answers the plain calls itself; the bound members, which serve every other call and raise the
// errors, take such a value as their receiver like a box of the class.
//
// Only the class's own members see these values as its objects: a parameter of the class's type
// elsewhere, or a member bound on a base class, takes boxes only.
#include "engine/lua/bind/box.h"

namespace engine::lua {

// Makes the function at isIdx (a value -> whether it is one of the script side's instances) the
// test of cls's FFI instances.
void adoptFfiInstances(lua_State* L, ClassInfo& cls, int isIdx);

// Pushes a table of the metamethods the instances' FFI type takes: the class's own __index and
// __newindex (its members, its fixed errors) and a __tostring giving the class's text form.
void pushFfiMetamethods(lua_State* L, const ClassInfo& cls);

}  // namespace engine::lua
