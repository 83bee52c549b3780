#pragma once
// Blocking loopback sockets for the tests' own ends of a connection (a bare listener, the test
// server's control line), the same calls on POSIX and on Windows. Written apart from the
// shell's socket layer, so a fault there cannot hide itself on both ends.
#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace net_test::loopback {

#ifdef _WIN32
using Handle = SOCKET;
inline constexpr Handle kNone = INVALID_SOCKET;
inline void startup() {
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    if (!started) throw std::runtime_error("WSAStartup failed");
}
inline void closeSocket(Handle s) {
    closesocket(s);
}
#else
using Handle = int;
inline constexpr Handle kNone = -1;
inline void startup() {}
inline void closeSocket(Handle s) {
    ::close(s);
}
#endif

// A listener on 127.0.0.1 with a port the system picks.
inline Handle listenOn(int backlog, int* port) {
    startup();
#ifdef _WIN32
    Handle s =
        WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
#else
    Handle s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);  // never in a test's children
#endif
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (s == kNone || bind(s, reinterpret_cast<sockaddr*>(&a), len) != 0 ||
        listen(s, backlog) != 0 || getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        if (s != kNone) closeSocket(s);
        throw std::runtime_error("cannot listen on loopback");
    }
    *port = ntohs(a.sin_port);
    return s;
}

// Whether s turns readable (a connection waits, bytes or the end of the stream arrived) within
// ms. A wait of its own rather than SO_RCVTIMEO, which Wine's blocking receives ignore.
inline bool readableWithin(Handle s, int ms) {
#ifdef _WIN32
    fd_set ready;
    FD_ZERO(&ready);
    FD_SET(s, &ready);
    timeval tv{ms / 1000, ms % 1000 * 1000};
    return select(0, &ready, nullptr, nullptr, &tv) == 1;
#else
    pollfd p{s, POLLIN, 0};
    return ::poll(&p, 1, ms) == 1;
#endif
}

// The next connection within ms; kNone when none came.
inline Handle acceptWithin(Handle listener, int ms) {
    if (!readableWithin(listener, ms)) return kNone;
#ifdef _WIN32
    return ::accept(listener, nullptr, nullptr);
#else
    return ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
#endif
}

// What recv returns once s turns readable within ms (<= 0 at the end of the stream or an
// error), or -1 when nothing came.
inline long receiveWithin(Handle s, std::uint8_t* into, std::size_t n, int ms) {
    if (!readableWithin(s, ms)) return -1;
    return long(::recv(s, reinterpret_cast<char*>(into), int(n), 0));
}

// One line, without its newline; false when the stream ended or stalled for ms first.
inline bool readLine(Handle s, std::string* line, int ms) {
    line->clear();
    std::uint8_t c;
    while (receiveWithin(s, &c, 1, ms) == 1) {
        if (c == '\n') return true;
        line->push_back(char(c));
    }
    return false;
}

}  // namespace net_test::loopback
