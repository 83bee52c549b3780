/*
 * Registers the socket class with Lua, pairing each name a script uses with a C++ member function.
 * Actions and listener setup become methods, while values are read, and in two cases written, as
 * properties.
 */
#include "engine/lua/bind.h"
#include "src/net/socket_native.h"
#include "src/net/wrap_net.h"

namespace Korvane::socket {

// The quoted names are what scripts look up, so changing one breaks the scripts that use it even
// though the C++ still compiles. receivePackTime and maxReceiveBytes have a setter beside the
// getter; the other properties are bound with a getter alone. The tostring text is constant: it
// tells the type, not one socket from another.
void bindSocketNative(lua_State* L) {
    using namespace engine::lua;
    // Listeners arrive as script functions and are called on the thread that runs the packet
    // pump or close, which for scripts is the main thread.
    Class<SocketNative>(L, "Korvane.socket.SocketNative")
        .ctor<>()
        .method("connect", &SocketNative::connect)
        .method("startReceive", &SocketNative::startReceive)
        .method("stopReceive", &SocketNative::stopReceive)
        .method("handlerRecivePack", &SocketNative::handlerRecivePack)
        .method("send", &SocketNative::send)
        .method("close", &SocketNative::close)
        .method("setStatusListener", &SocketNative::setStatusListener)
        .method("setRecivePackListener", &SocketNative::setRecivePackListener)
        .method("clearListeners", &SocketNative::clearListeners)
        .property("receivePackTime", &SocketNative::receivePackTime,
                  &SocketNative::setReceivePackTime)
        .property("ip", &SocketNative::ip)
        .property("port", &SocketNative::port)
        .property("isUseDns", &SocketNative::isUseDns)
        .property("maxBachNum", &SocketNative::maxBachNum)
        .property("closeTimeOut", &SocketNative::closeTimeOut)
        .property("maxSendBytes", &SocketNative::maxSendBytes)
        .property("maxReceiveBytes", &SocketNative::maxReceiveBytes,
                  &SocketNative::setMaxReceiveBytes)
        .property("isConnect", &SocketNative::isConnect)
        .tostring([](const SocketNative&) { return "Korvane.socket.SocketNative"; });
}

}  // namespace Korvane::socket
