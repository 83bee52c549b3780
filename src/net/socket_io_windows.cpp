// Sockets on Windows (Winsock 2). Waits are select(): unlike WSAPoll, it reports a connect that
// failed (in the exception set) on every version of Windows. The waker is a loopback socket
// pair, one byte written into it at wake(): the receive thread and the sender wait on the same
// socket for different things at the same time, and a pair joins both their selects just as the
// eventfd joins both polls on Linux. WSAEventSelect would tie the socket to one event and one
// set of interests, whose records whichever thread looks first consumes. Windows has no SIGPIPE,
// so sends need no flag against it.
#include <climits>
#include <cstring>
#include <mutex>
#include <stdexcept>

#include "src/net/socket_io_platform.h"

namespace Korvane::socket::detail::io {

namespace platform {

std::span<const ErrorRow> errorRows() {
    static constexpr ErrorRow rows[] = {
        {WSAEACCES, SocketError::PermissionDenied},
        {WSAEADDRINUSE, SocketError::AddressInUse},
        {WSAEADDRNOTAVAIL, SocketError::AddressNotAvailable},
        {WSAEAFNOSUPPORT, SocketError::FamilyNotSupported},
        {WSAEWOULDBLOCK, SocketError::WouldBlock},
        {WSAEALREADY, SocketError::AlreadyInProgress},
        {WSAEBADF, SocketError::BadDescriptor},
        {WSAECONNABORTED, SocketError::ConnectionAborted},
        {WSAECONNREFUSED, SocketError::ConnectionRefused},
        {WSAECONNRESET, SocketError::ConnectionReset},
        {WSAEDESTADDRREQ, SocketError::DestinationRequired},
        {WSAEFAULT, SocketError::BadAddress},
        {WSAEHOSTDOWN, SocketError::HostDown},
        {WSAEHOSTUNREACH, SocketError::HostUnreachable},
        {WSAEINPROGRESS, SocketError::InProgress},
        {WSAEINTR, SocketError::Interrupted},
        {WSAEINVAL, SocketError::InvalidArgument},
        {WSAEISCONN, SocketError::AlreadyConnected},
        {WSAEMFILE, SocketError::TooManyOpenFiles},
        {WSAEMSGSIZE, SocketError::MessageTooLong},
        {WSAENETDOWN, SocketError::NetworkDown},
        {WSAENETRESET, SocketError::NetworkReset},
        {WSAENETUNREACH, SocketError::NetworkUnreachable},
        {WSAENOBUFS, SocketError::NoBufferSpace},
        {WSA_NOT_ENOUGH_MEMORY, SocketError::OutOfMemory},
        {WSAENOPROTOOPT, SocketError::ProtocolOptionNotAvailable},
        {WSAENOTCONN, SocketError::NotConnected},
        {WSAENOTSOCK, SocketError::NotASocket},
        {WSAEOPNOTSUPP, SocketError::NotSupported},
        {WSAEPROTONOSUPPORT, SocketError::ProtocolNotSupported},
        {WSAEPROTOTYPE, SocketError::WrongProtocolType},
        {WSAESHUTDOWN, SocketError::ShutDown},
        {WSAESOCKTNOSUPPORT, SocketError::SocketTypeNotSupported},
        {WSAETIMEDOUT, SocketError::TimedOut},
        {WSAEPFNOSUPPORT, SocketError::ProtocolFamilyNotSupported},
        {WSAETOOMANYREFS, SocketError::TooManyReferences},
        {WSAENAMETOOLONG, SocketError::NameTooLong},
    };
    return rows;
}

std::span<const ResolverRow> resolverRows() {
    static constexpr ResolverRow rows[] = {
        {WSATRY_AGAIN, ResolverError::TryAgain},
        {WSAEINVAL, ResolverError::BadFlags},
        {WSANO_RECOVERY, ResolverError::Failed},
        {WSAEAFNOSUPPORT, ResolverError::FamilyNotSupported},
        {WSA_NOT_ENOUGH_MEMORY, ResolverError::OutOfMemory},
        {WSAHOST_NOT_FOUND, ResolverError::NoName},
        {WSATYPE_NOT_FOUND, ResolverError::ServiceNotSupported},
        {WSAESOCKTNOSUPPORT, ResolverError::SocketTypeNotSupported},
        {WSANO_DATA, ResolverError::NoData},
    };
    return rows;
}

std::string unknownErrorText(int code) {
    return "socket error " + std::to_string(code);
}

std::string unknownLookupText(int code) {
    return errorText(code);
}

// Winsock is started once and never cleaned up: connect threads and receive threads may
// outlive every object, and a WSACleanup under them would fail their sockets.
void startup() {
    // Threads that arrive during the first call wait until WSAStartup has returned. lookup(),
    // openStream() and the Waker constructor each call this, as any of them may be the first to
    // use Winsock.
    static std::once_flag once;
    std::call_once(once, [] {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
    });
}

bool interrupted(int code) {
    return code == WSAEINTR;
}
bool wouldBlock(int code) {
    return code == WSAEWOULDBLOCK;
}
bool connectPending(int code) {
    return code == WSAEWOULDBLOCK;
}

long sendOnce(Handle s, const std::uint8_t* p, std::size_t n) {
    const int len = n > std::size_t(INT_MAX) ? INT_MAX : int(n);
    return ::send(native(s), reinterpret_cast<const char*>(p), len, 0);
}
long receiveOnce(Handle s, std::uint8_t* into, std::size_t n) {
    const int len = n > std::size_t(INT_MAX) ? INT_MAX : int(n);
    return ::recv(native(s), reinterpret_cast<char*>(into), len, 0);
}

}  // namespace platform

using platform::native;
using platform::startup;

// Winsock keeps this value per thread and later calls may change it, so read it directly after the
// failure.
int lastError() {
    return WSAGetLastError();
}

Handle openStream(Family family) {
    startup();
    // The no-inherit flag is given at creation, so a child process started at the same moment
    // cannot pick up the handle.
    SOCKET s = WSASocketW(family, SOCK_STREAM, IPPROTO_TCP, nullptr, 0,
                          WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
    if (s == INVALID_SOCKET) return kNoHandle;
    u_long on = 1;
    // Non-blocking mode takes a second call here, which can fail on its own after the socket
    // exists.
    if (ioctlsocket(s, FIONBIO, &on) != 0) {
        // closesocket may replace the thread's last error, so the code is saved and put back for
        // the caller's lastError().
        int err = WSAGetLastError();
        closesocket(s);
        WSASetLastError(err);
        return kNoHandle;
    }
    return Handle(s);
}

namespace {

// Two connected loopback sockets. The listener lives only until its one connection is taken,
// and that connection must be the one made here: any other local program could have connected
// to it in between.
bool loopbackPair(SOCKET& a, SOCKET& b) {
    SOCKET listener = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    // Both are set before the first return, so the cleanup below can tell which sockets were
    // opened.
    a = b = INVALID_SOCKET;
    if (listener == INVALID_SOCKET) return false;
    BOOL on = TRUE;
    // Has to come before bind. It keeps another socket from binding the same port by asking to
    // reuse the address.
    setsockopt(listener, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&on),
               sizeof on);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int len = sizeof addr;
    // The port in addr is still 0, so bind picks a free one and getsockname writes it back into
    // addr, where the connect below finds it.
    bool ok = bind(listener, reinterpret_cast<sockaddr*>(&addr), len) == 0 &&
              listen(listener, 1) == 0 &&
              getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len) == 0;
    if (ok) {
        a = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
        // This blocking connect does not wait for accept: the system completes it into the
        // listener's queue, so one thread can make both ends in turn.
        ok = a != INVALID_SOCKET &&
             ::connect(a, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    }
    if (ok) {
        b = accept(listener, nullptr, nullptr);
        sockaddr_in mine{}, theirs{};
        int mineLen = sizeof mine, theirsLen = sizeof theirs;
        // The accepted end must name a's own address and port as its peer. If a sits on port 50001
        // and b's peer is on 50002, a stranger got in first and the pair is refused. Both ports
        // are in network byte order, so they compare without conversion.
        ok = b != INVALID_SOCKET &&
             getsockname(a, reinterpret_cast<sockaddr*>(&mine), &mineLen) == 0 &&
             getpeername(b, reinterpret_cast<sockaddr*>(&theirs), &theirsLen) == 0 &&
             mine.sin_port == theirs.sin_port && mine.sin_addr.s_addr == theirs.sin_addr.s_addr;
        // A stranger's connection is not a Winsock failure and can leave the last error at 0; the
        // caller needs a real code to build its text from.
        if (!ok && WSAGetLastError() == 0) WSASetLastError(WSAECONNREFUSED);
    }
    // The closesocket calls below could overwrite the code, so it is carried past them and
    // restored for the Waker constructor.
    int err = WSAGetLastError();
    closesocket(listener);
    if (!ok) {
        if (a != INVALID_SOCKET) closesocket(a);
        if (b != INVALID_SOCKET) closesocket(b);
        a = b = INVALID_SOCKET;
    }
    WSASetLastError(err);
    return ok;
}

}  // namespace

Waker::Waker() {
    startup();
    SOCKET by, on;
    // The error's own text, which connect writes as it stands.
    if (!loopbackPair(by, on)) throw std::runtime_error(errorText(WSAGetLastError()));
    u_long nonBlocking = 1;
    // With the sending end non-blocking, wake() cannot hang, however often it is called.
    ioctlsocket(by, FIONBIO, &nonBlocking);
    wakeBy_ = Handle(by);
    waitOn_ = Handle(on);
}

Waker::~Waker() {
    closesocket(native(waitOn_));
    closesocket(native(wakeBy_));
}

void Waker::wake() {
    char one = 1;
    ::send(native(wakeBy_), &one, 1, 0);
}

Wait waitFor(Handle s, bool forWrite, const Waker& waker, int timeoutMs) {
    fd_set readable, writable, failed;
    FD_ZERO(&readable);
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    FD_SET(native(waker.waitOn_), &readable);
    if (forWrite) {
        FD_SET(native(s), &writable);
        FD_SET(native(s), &failed);
    } else {
        FD_SET(native(s), &readable);
    }
    timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    int rc = select(0, &readable, &writable, &failed, timeoutMs < 0 ? nullptr : &tv);
    if (rc == SOCKET_ERROR) return WSAGetLastError() == WSAEINTR ? Wait::Interrupted : Wait::Failed;
    if (rc == 0) return Wait::Timeout;
    if (FD_ISSET(native(waker.waitOn_), &readable)) return Wait::Woken;
    if (FD_ISSET(native(s), &readable) || FD_ISSET(native(s), &writable) ||
        FD_ISSET(native(s), &failed))
        return Wait::Ready;
    return Wait::Timeout;
}

std::size_t available(Handle s) {
    u_long n = 0;
    return ioctlsocket(native(s), FIONREAD, &n) == 0 ? std::size_t(n) : 0;
}

void shutdownBoth(Handle s) {
    ::shutdown(native(s), SD_BOTH);
}

void closeHandle(Handle s) {
    closesocket(native(s));
}

}  // namespace Korvane::socket::detail::io
