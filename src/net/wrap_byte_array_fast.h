#pragma once
struct lua_State;

namespace Korvane::socket {

// Under LuaJIT, routes the plain calls of ByteArray's readers and writers through the FFI.
// Called after the class is bound; does nothing where the FFI is not there.
void installByteArrayFastPath(lua_State* L);

}  // namespace Korvane::socket
