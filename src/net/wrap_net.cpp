/*
 * Registers the socket classes first and the encryption class last, all on one Lua state.
 */
#include "src/net/wrap_net.h"

namespace Korvane {

void bindNetwork(lua_State* L) {
    socket::bindSocketNative(L);
    socket::bindByteArray(L);
    encrypt::bindEncrypt(L);
}

}  // namespace Korvane
