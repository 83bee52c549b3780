#pragma once
// What each platform's socket file (socket_io_posix.cpp, socket_io_windows.cpp) gives the part
// both share (socket_io_common.cpp): its error codes, its words for codes it does not know, and
// the single calls that the shared code retries or reads. Only those three files include this.
#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#endif

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "src/net/socket_errors.h"
#include "src/net/socket_io.h"

namespace Korvane::socket::detail::io::platform {

#ifdef _WIN32
using Native = SOCKET;
#else
using Native = int;
#endif
inline Native native(Handle h) {
    return Native(h);
}

struct ErrorRow {
    int code;
    SocketError error;
};
struct ResolverRow {
    int code;
    ResolverError error;
};
// The platform's socket and resolver codes that have a word of their own.
std::span<const ErrorRow> errorRows();
std::span<const ResolverRow> resolverRows();
// The text of a code that has none.
std::string unknownErrorText(int code);
std::string unknownLookupText(int code);

// Makes the platform's sockets usable; once per process, before the first socket or lookup.
void startup();

// Whether a failed call's code means: try again, nothing was done (a signal came in); the
// socket has nothing to give or no room now; a connect goes on in the background.
bool interrupted(int code);
bool wouldBlock(int code);
bool connectPending(int code);

// One non-blocking send or receive: the bytes moved, 0 (end of stream for a receive), or a
// negative number with lastError().
long sendOnce(Handle s, const std::uint8_t* p, std::size_t n);
long receiveOnce(Handle s, std::uint8_t* into, std::size_t n);

}  // namespace Korvane::socket::detail::io::platform
