#include "engine/lua/bind.h"
#include "src/net/socket_native.h"
#include "src/net/wrap_net.h"

namespace Korvane::socket {

namespace {

const auto& declared() {
    using S = SocketNative;
    static const auto table =
        engine::declare<S>()
            .property("receivePackTime", &S::receivePackTime, &S::setReceivePackTime,
                      "Tick count (ms) of the last sign of life from the server.")
            .property("ip", &S::ip, "The host of the last connect.")
            .property("port", &S::port, "The port of the last connect.")
            .property("isUseDns", &S::isUseDns,
                      "The host is looked up first, and the socket takes its address family.")
            .property("maxBachNum", &S::maxBachNum, "The most packets one pump delivers.")
            .property("closeTimeOut", &S::closeTimeOut,
                      "Milliseconds of silence after which the pump closes the connection.")
            .property("maxSendBytes", &S::maxSendBytes,
                      "The most bytes that may wait to be sent before the connection is closed.")
            .property("maxReceiveBytes", &S::maxReceiveBytes, &S::setMaxReceiveBytes,
                      "Bytes of undelivered packets above which the receive thread waits.")
            .property("isConnect", &S::isConnect, "The socket is connected.");
    return table;
}

}  // namespace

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
        // The script's listener is given each body as a byte array of its own, a batch at a
        // time: a loop inside the state makes the arrays and calls it.
        .method("setRecivePackListener", &SocketNative::setRecivePackRun,
                help("Replaces the packet listener, called with each packet's body.",
                     {"listener(body: engine.Bytes)"}))
        .method("clearListeners", &SocketNative::clearListeners, help("Forgets both listeners."))
        .properties(declared())
        .tostring([](const SocketNative&) { return "Korvane.socket.SocketNative"; });
}

}  // namespace Korvane::socket
