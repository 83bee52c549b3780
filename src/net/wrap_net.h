#pragma once
// The network classes as scripts see them: module "Korvane", submodule "socket" (SocketNative,
// ByteArray), then submodule "encrypt" (Encrypt).
struct lua_State;

namespace Korvane {

// All three, in their order.
void bindNetwork(lua_State* L);

namespace socket {
void bindSocketNative(lua_State* L);
void bindByteArray(lua_State* L);
}  // namespace socket

namespace encrypt {
void bindEncrypt(lua_State* L);
}  // namespace encrypt

}  // namespace Korvane
