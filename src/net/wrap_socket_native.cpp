#include "engine/lua/bind.h"
#include "src/net/socket_native.h"
#include "src/net/wrap_net.h"

namespace Korvane::socket {

void bindSocketNative(lua_State* L) {
    using namespace engine::lua;
    // Listeners arrive as script functions and are called on the thread that runs the packet
    // pump or close, which for scripts is the main thread.
    Class<SocketNative>(L, "Korvane.socket.SocketNative")
        .ctor<>(help("A connection, not yet connected."))
        .method("connect", &SocketNative::connect,
                help("Starts connecting to ip and port; returns at once (success is told by the "
                     "packet pump).",
                     {"ip", "port"}))
        .method("startReceive", &SocketNative::startReceive,
                help("Starts the receive thread of a connected socket."))
        .method("stopReceive", &SocketNative::stopReceive, help("Stops the receive thread."))
        .method("handlerRecivePack", &SocketNative::handlerRecivePack,
                help("The packet pump: tells connection success and the silence time-out, and "
                     "hands at most maxBachNum packets to the packet listener."))
        .method("send", &SocketNative::send,
                help("Puts the 2-byte length in front of data and sends it; returns at once.",
                     {"data"}))
        .method("close", &SocketNative::close,
                help("Closes the connection and tells the status listener."))
        .method("setStatusListener", &SocketNative::setStatusListener,
                help("Replaces the status listener (1 success, 2 failed, 3 linking, 4 closed).",
                     {"listener(status: integer)"}))
        .method("setRecivePackListener", &SocketNative::setRecivePackListener,
                help("Replaces the packet listener, called with each packet's body.",
                     {"listener(body: engine.Bytes)"}))
        .method("clearListeners", &SocketNative::clearListeners, help("Forgets both listeners."))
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
