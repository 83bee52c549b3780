// Sockets on Windows (Winsock 2). Waits are select(): unlike WSAPoll, it reports a connect that
// failed (in the exception set) on every version of Windows. The waker is a loopback socket
// pair, one byte written into it at wake(): the receive thread and the sender wait on the same
// socket for different things at the same time, and a pair joins both their selects just as the
// eventfd joins both polls on Linux. WSAEventSelect would tie the socket to one event and one
// set of interests, whose records whichever thread looks first consumes. Windows has no SIGPIPE,
// so sends need no flag against it.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <climits>
#include <cstring>
#include <mutex>
#include <stdexcept>

#include "src/net/socket_errors.h"
#include "src/net/socket_io.h"

namespace Korvane::socket::detail::io {
namespace {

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

// Same contract as the errno table on POSIX: a pointer into static storage, or null for a code
// without a row, which errorText() then prints as a number.
const SocketError* fromWsa(int code) {
    struct Row {
        int code;
        SocketError error;
    };
    // BrokenPipe and TooManyOpenFilesInSystem have no row here, so this platform does not report
    // them.
    static constexpr Row rows[] = {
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
    for (const Row& r : rows)
        if (r.code == code) return &r.error;
    return nullptr;
}

// Handle and SOCKET are unsigned integers of the same width, so the cast loses nothing, and
// INVALID_SOCKET has the same bits as kNoHandle.
SOCKET sock(Handle h) {
    return SOCKET(h);
}

}  // namespace

// Winsock keeps this value per thread and later calls may change it, so read it directly after the
// failure.
int lastError() {
    return WSAGetLastError();
}

std::string errorText(int code) {
    if (const SocketError* e = fromWsa(code)) return std::string(text(*e));
    // A code without a row keeps its number: 12345 would read "socket error 12345".
    return "socket error " + std::to_string(code);
}

// Winsock reports lookup failures with its ordinary error numbers, some of which mean something
// else here: WSAEINVAL is BadFlags for a lookup but InvalidArgument in fromWsa(). This table must
// therefore be searched before errorText() is asked.
std::string lookupErrorText(int rc) {
    struct Row {
        int code;
        ResolverError error;
    };
    static constexpr Row rows[] = {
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
    for (const Row& r : rows)
        if (r.code == rc) return std::string(text(r.error));
    return errorText(rc);
}

Family ipv4() {
    return AF_INET;
}
Family anyFamily() {
    return AF_UNSPEC;
}

void Addresses::Free::operator()(addrinfo* a) const {
    freeaddrinfo(a);
}

Addresses lookup(const std::string& host, const char* service, Family family, std::string* error) {
    // getaddrinfo fails until Winsock has been started, and a lookup may be the first network call
    // of the process.
    startup();
    Addresses found;
    // Windows reads an empty name as this machine; elsewhere it names nothing, and scripts see
    // one behaviour.
    if (host.empty()) {
        if (error) *error = text(ResolverError::NoName);
        return found;
    }
    addrinfo hints{};
    hints.ai_family = family;
    // Fixing type and protocol keeps an address from coming back once for each kind of socket.
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* res = nullptr;
    int rc = getaddrinfo(host.c_str(), service, &hints, &res);
    if (rc != 0) {
        if (error) *error = lookupErrorText(rc);
        return found;
    }
    // The chain has its owner before push_back can throw. The addr pointers in list_ lead into it
    // and last as long as that owner does.
    found.owner_.reset(res);
    for (addrinfo* a = res; a; a = a->ai_next)
        found.list_.push_back({a->ai_family, a->ai_addr, int(a->ai_addrlen)});
    if (found.empty() && error) *error = "no address found for host " + host;
    return found;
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

bool setStreamOptions(Handle s, int bufferSize) {
    BOOL one = TRUE;
    // Winsock takes option values as const char*. The parameter must be a reference: with a copy,
    // the pointer would outlive the value it leads to.
    auto opt = [](const auto& v) { return reinterpret_cast<const char*>(&v); };
    return setsockopt(sock(s), IPPROTO_TCP, TCP_NODELAY, opt(one), sizeof one) == 0 &&
           setsockopt(sock(s), SOL_SOCKET, SO_SNDBUF, opt(bufferSize), sizeof bufferSize) == 0 &&
           setsockopt(sock(s), SOL_SOCKET, SO_RCVBUF, opt(bufferSize), sizeof bufferSize) == 0;
}

Connect startConnect(Handle s, const Address& to) {
    if (::connect(sock(s), to.addr, to.length) == 0) return Connect::Done;
    // Winsock announces a connect under way with WSAEWOULDBLOCK, where POSIX uses EINPROGRESS.
    return WSAGetLastError() == WSAEWOULDBLOCK ? Connect::Pending : Connect::Failed;
}

// Call this after the wait reports the socket ready. A failure of getsockopt itself comes back as
// a code too, so any nonzero result means the connect cannot be used.
int connectResult(Handle s) {
    int err = 0;
    int len = sizeof err;
    if (getsockopt(sock(s), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&err), &len) != 0)
        return WSAGetLastError();
    return err;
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

// Neither handle needs a check: the constructor throws when the pair cannot be made, and a
// destructor runs only for an object whose constructor finished.
Waker::~Waker() {
    closesocket(sock(waitOn_));
    closesocket(sock(wakeBy_));
}

// The byte is not read by anyone, so waitOn_ stays readable and later waits end at once as well.
void Waker::wake() {
    char one = 1;
    ::send(sock(wakeBy_), &one, 1, 0);
}

Wait waitFor(Handle s, bool forWrite, const Waker& waker, int timeoutMs) {
    // select overwrites its sets with the result, so they are built afresh for each call.
    fd_set readable, writable, failed;
    FD_ZERO(&readable);
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    FD_SET(sock(waker.waitOn_), &readable);
    if (forWrite) {
        FD_SET(sock(s), &writable);
        // A failed connect shows up in the exception set and not among the writable sockets;
        // without this line the wait would run to its timeout.
        FD_SET(sock(s), &failed);
    } else {
        FD_SET(sock(s), &readable);
    }
    // 1500 ms becomes 1 second and 500000 microseconds. A negative timeout makes a meaningless
    // value here, but select is then given null and waits without limit.
    timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    int rc = select(0, &readable, &writable, &failed, timeoutMs < 0 ? nullptr : &tv);
    if (rc == SOCKET_ERROR) return WSAGetLastError() == WSAEINTR ? Wait::Interrupted : Wait::Failed;
    if (rc == 0) return Wait::Timeout;
    // The wake is tested first and so wins over a socket that is ready at the same time.
    if (FD_ISSET(sock(waker.waitOn_), &readable)) return Wait::Woken;
    // Testing all three sets works for both directions, because a set that s was not put into does
    // not contain it afterwards.
    if (FD_ISSET(sock(s), &readable) || FD_ISSET(sock(s), &writable) || FD_ISSET(sock(s), &failed))
        return Wait::Ready;
    return Wait::Timeout;
}

Transfer sendSome(Handle s, const std::uint8_t* p, std::size_t n) {
    // Winsock takes lengths as int. Of 3000000000 bytes one call offers at most 2147483647, and
    // the returned count tells the caller where to go on.
    const int len = n > std::size_t(INT_MAX) ? INT_MAX : int(n);
    for (;;) {
        int r = ::send(sock(s), reinterpret_cast<const char*>(p), len, 0);
        if (r > 0) return {Transfer::Moved, std::size_t(r)};
        if (r == 0) return {Transfer::Failed};
        // Saved at once, as both tests and the result must look at the same code.
        int err = WSAGetLastError();
        if (err == WSAEINTR) continue;
        if (err == WSAEWOULDBLOCK) return {Transfer::WouldBlock};
        return {Transfer::Failed, 0, err};
    }
}

Transfer receiveSome(Handle s, std::uint8_t* into, std::size_t n) {
    // A shorter read is no loss, since the rest stays in the socket for the next call. n must not
    // be 0, or the resulting 0 would pass for the end of the stream.
    const int len = n > std::size_t(INT_MAX) ? INT_MAX : int(n);
    for (;;) {
        int r = ::recv(sock(s), reinterpret_cast<char*>(into), len, 0);
        if (r > 0) return {Transfer::Moved, std::size_t(r)};
        if (r == 0) return {Transfer::EndOfStream};
        int err = WSAGetLastError();
        if (err == WSAEINTR) continue;
        if (err == WSAEWOULDBLOCK) return {Transfer::WouldBlock};
        return {Transfer::Failed, 0, err};
    }
}

std::size_t available(Handle s) {
    u_long n = 0;
    // A failed query is reported as 0, the same as an empty buffer.
    return ioctlsocket(sock(s), FIONREAD, &n) == 0 ? std::size_t(n) : 0;
}

void shutdownBoth(Handle s) {
    ::shutdown(sock(s), SD_BOTH);
}

// Windows may reuse the handle value for a later socket, so no other thread may still hold s.
void closeHandle(Handle s) {
    closesocket(sock(s));
}

}  // namespace Korvane::socket::detail::io
