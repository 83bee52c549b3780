// Sockets on Linux and the other POSIX systems: poll, an eventfd (a pipe where there is none) as
// the waker, MSG_NOSIGNAL against SIGPIPE.
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/eventfd.h>
#endif

#include <cerrno>
#include <stdexcept>
#include <system_error>

#include "src/net/socket_errors.h"
#include "src/net/socket_io.h"

namespace Korvane::socket::detail::io {
namespace {

// Gives a pointer into the static table below, or null when the code has no row. Null is the
// signal on which errorText() falls back to the system's own wording.
const SocketError* fromErrno(int code) {
    struct Row {
        int code;
        SocketError error;
    };
    // Static storage keeps the returned pointer valid after the function ends. On Linux EAGAIN and
    // EWOULDBLOCK are the same number; a table tolerates the duplicate row, where a switch with
    // both labels would not compile.
    static constexpr Row rows[] = {
        {EACCES, SocketError::PermissionDenied},
        {EADDRINUSE, SocketError::AddressInUse},
        {EADDRNOTAVAIL, SocketError::AddressNotAvailable},
        {EAFNOSUPPORT, SocketError::FamilyNotSupported},
        {EAGAIN, SocketError::WouldBlock},
        {EWOULDBLOCK, SocketError::WouldBlock},
        {EALREADY, SocketError::AlreadyInProgress},
        {EBADF, SocketError::BadDescriptor},
        {ECONNABORTED, SocketError::ConnectionAborted},
        {ECONNREFUSED, SocketError::ConnectionRefused},
        {ECONNRESET, SocketError::ConnectionReset},
        {EDESTADDRREQ, SocketError::DestinationRequired},
        {EFAULT, SocketError::BadAddress},
        {EHOSTDOWN, SocketError::HostDown},
        {EHOSTUNREACH, SocketError::HostUnreachable},
        {EINPROGRESS, SocketError::InProgress},
        {EINTR, SocketError::Interrupted},
        {EINVAL, SocketError::InvalidArgument},
        {EISCONN, SocketError::AlreadyConnected},
        {EMFILE, SocketError::TooManyOpenFiles},
        {EMSGSIZE, SocketError::MessageTooLong},
        {ENETDOWN, SocketError::NetworkDown},
        {ENETRESET, SocketError::NetworkReset},
        {ENETUNREACH, SocketError::NetworkUnreachable},
        {ENFILE, SocketError::TooManyOpenFilesInSystem},
        {ENOBUFS, SocketError::NoBufferSpace},
        {ENOMEM, SocketError::OutOfMemory},
        {ENOPROTOOPT, SocketError::ProtocolOptionNotAvailable},
        {ENOTCONN, SocketError::NotConnected},
        {ENOTSOCK, SocketError::NotASocket},
        {EOPNOTSUPP, SocketError::NotSupported},
        {EPIPE, SocketError::BrokenPipe},
        {EPROTONOSUPPORT, SocketError::ProtocolNotSupported},
        {EPROTOTYPE, SocketError::WrongProtocolType},
        {ESHUTDOWN, SocketError::ShutDown},
        {ESOCKTNOSUPPORT, SocketError::SocketTypeNotSupported},
        {ETIMEDOUT, SocketError::TimedOut},
        {EPFNOSUPPORT, SocketError::ProtocolFamilyNotSupported},
        {ETOOMANYREFS, SocketError::TooManyReferences},
        {ENAMETOOLONG, SocketError::NameTooLong},
    };
    for (const Row& r : rows)
        if (r.code == code) return &r.error;
    return nullptr;
}

}  // namespace

// Later calls may overwrite errno, so read this directly after the call that failed.
int lastError() {
    return errno;
}

std::string errorText(int code) {
    if (const SocketError* e = fromErrno(code)) return std::string(text(*e));
    // A code without a row gets the C library's message, so its wording can differ between
    // platforms.
    return std::system_category().message(code);
}

std::string lookupErrorText(int rc) {
    // EAI_SYSTEM says that the real cause is in errno, so nothing may disturb errno between
    // getaddrinfo and this call. lookup() calls here straight after the failure.
    if (rc == EAI_SYSTEM) return errorText(errno);
    struct Row {
        int code;
        ResolverError error;
    };
    // The two guarded rows use codes that not every C library's headers define; without them the
    // table is simply shorter.
    static constexpr Row rows[] = {
        {EAI_AGAIN, ResolverError::TryAgain},
        {EAI_BADFLAGS, ResolverError::BadFlags},
        {EAI_FAIL, ResolverError::Failed},
        {EAI_FAMILY, ResolverError::FamilyNotSupported},
        {EAI_MEMORY, ResolverError::OutOfMemory},
        {EAI_NONAME, ResolverError::NoName},
        {EAI_SERVICE, ResolverError::ServiceNotSupported},
        {EAI_SOCKTYPE, ResolverError::SocketTypeNotSupported},
#ifdef EAI_NODATA
        {EAI_NODATA, ResolverError::NoData},
#endif
#ifdef EAI_ADDRFAMILY
        {EAI_ADDRFAMILY, ResolverError::AddressFamilyNotSupported},
#endif
    };
    for (const Row& r : rows)
        if (r.code == rc) return std::string(text(r.error));
    return gai_strerror(rc);
}

Family ipv4() {
    return AF_INET;
}
Family anyFamily() {
    return AF_UNSPEC;
}

// Frees the whole chain from its head. unique_ptr skips the deleter for null, so the empty result
// of a failed lookup does not come here.
void Addresses::Free::operator()(addrinfo* a) const {
    freeaddrinfo(a);
}

Addresses lookup(const std::string& host, const char* service, Family family, std::string* error) {
    addrinfo hints{};
    hints.ai_family = family;
    // Without a fixed socket type and protocol, getaddrinfo may return the same address several
    // times, once for each type it supports.
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* res = nullptr;
    Addresses found;
    int rc = getaddrinfo(host.c_str(), service, &hints, &res);
    if (rc != 0) {
        if (error) *error = lookupErrorText(rc);
        return found;
    }
    // Ownership is taken before the list is filled, so the chain is freed even if push_back
    // throws. The entries in list_ point into this chain: they stay valid while the Addresses
    // object, or one it was moved into, is alive.
    found.owner_.reset(res);
    for (addrinfo* a = res; a; a = a->ai_next)
        found.list_.push_back({a->ai_family, a->ai_addr, int(a->ai_addrlen)});
    if (found.empty() && error) *error = "no address found for host " + host;
    return found;
}

// Both flags are applied as the socket is created, which leaves no moment when a child process
// started by another thread could inherit it. The -1 of a failure equals kNoHandle, so the result
// needs no translation.
Handle openStream(Family family) {
    return ::socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_TCP);
}

bool setStreamOptions(Handle s, int bufferSize) {
    int one = 1;
    // The chain stops at the first option that fails, so errno still belongs to that option.
    // Options set before it stay set.
    return setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one) == 0 &&
           setsockopt(s, SOL_SOCKET, SO_SNDBUF, &bufferSize, sizeof bufferSize) == 0 &&
           setsockopt(s, SOL_SOCKET, SO_RCVBUF, &bufferSize, sizeof bufferSize) == 0;
}

Connect startConnect(Handle s, const Address& to) {
    if (::connect(s, to.addr, socklen_t(to.length)) == 0) return Connect::Done;
    // A connect interrupted by a signal carries on in the background, so EINTR counts as pending
    // just as EINPROGRESS does. Calling connect again would not restart it.
    return errno == EINPROGRESS || errno == EINTR ? Connect::Pending : Connect::Failed;
}

int connectResult(Handle s) {
    int err = 0;
    socklen_t len = sizeof err;
    // Reading SO_ERROR also clears it, so the outcome can be fetched once per attempt; a second
    // call would return 0 even after a failure.
    if (getsockopt(s, SOL_SOCKET, SO_ERROR, &err, &len) != 0) return errno;
    return err;
}

Waker::Waker() {
#ifdef __linux__
    // The counter starts at 0, which poll reports as not readable until wake() adds to it.
    waitOn_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // The error's own text, which connect writes as it stands.
    if (waitOn_ < 0) throw std::runtime_error(errorText(errno));
#else
    int p[2];
    if (::pipe(p) != 0) throw std::runtime_error(errorText(errno));
    // Plain pipe() takes no flags, so both ends are set up afterwards. Non-blocking matters for
    // the writing end: a wake() on a full pipe returns instead of hanging.
    for (int fd : p) {
        fcntl(fd, F_SETFD, FD_CLOEXEC);
        fcntl(fd, F_SETFL, O_NONBLOCK);
    }
    waitOn_ = p[0];
    wakeBy_ = p[1];
#endif
}

Waker::~Waker() {
    if (waitOn_ >= 0) ::close(waitOn_);
    // Where the waker is an eventfd, wakeBy_ keeps kNoHandle (-1) and is skipped here.
    if (wakeBy_ >= 0) ::close(wakeBy_);
}

// Nothing reads the value back, so the waker stays readable after the first call. Two calls on
// Linux leave the counter at 2, which poll reports just as it does 1. A write refused because
// there is no room can be ignored, since the waker is readable by then.
void Waker::wake() {
#ifdef __linux__
    std::uint64_t one = 1;
    [[maybe_unused]] auto w = ::write(waitOn_, &one, sizeof one);
#else
    char one = 1;
    [[maybe_unused]] auto w = ::write(wakeBy_, &one, 1);
#endif
}

Wait waitFor(Handle s, bool forWrite, const Waker& waker, int timeoutMs) {
    pollfd p[2] = {{s, short(forWrite ? POLLOUT : POLLIN), 0}, {waker.waitOn_, POLLIN, 0}};
    int rc = ::poll(p, 2, timeoutMs);
    // A signal is handed to the caller instead of retried, because a retry here would start the
    // full timeoutMs again.
    if (rc < 0) return errno == EINTR ? Wait::Interrupted : Wait::Failed;
    if (rc == 0) return Wait::Timeout;
    // Tested before the socket, so a wake wins when both are ready at once.
    if (p[1].revents & POLLIN) return Wait::Woken;
    // Errors count as ready too: poll sets POLLERR or POLLHUP unasked, so a refused connect ends
    // the wait and the next call on the socket finds the cause.
    return p[0].revents ? Wait::Ready : Wait::Timeout;
}

Transfer sendSome(Handle s, const std::uint8_t* p, std::size_t n) {
    for (;;) {
        long r = ::send(s, p, n, MSG_DONTWAIT | MSG_NOSIGNAL);
        // The kernel may take less than n. With n = 1000 and room for 600 the result is Moved with
        // 600, and the caller must offer the other 400 again.
        if (r > 0) return {Transfer::Moved, std::size_t(r)};
        if (r == 0) return {Transfer::Failed};
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return {Transfer::WouldBlock};
        return {Transfer::Failed, 0, errno};
    }
}

// n must be above 0: a recv of zero bytes returns 0, which is read here as the peer's end of
// stream.
Transfer receiveSome(Handle s, std::uint8_t* into, std::size_t n) {
    for (;;) {
        long r = ::recv(s, into, n, MSG_DONTWAIT);
        if (r > 0) return {Transfer::Moved, std::size_t(r)};
        if (r == 0) return {Transfer::EndOfStream};
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return {Transfer::WouldBlock};
        return {Transfer::Failed, 0, errno};
    }
}

std::size_t available(Handle s) {
    int n = 0;
    // A failed query also gives 0, so 0 does not prove that the socket is still usable.
    return ::ioctl(s, FIONREAD, &n) == 0 && n > 0 ? std::size_t(n) : 0;
}

// Ends traffic both ways and so ends a poll waiting on the socket, but keeps the descriptor number
// reserved until closeHandle().
void shutdownBoth(Handle s) {
    ::shutdown(s, SHUT_RDWR);
}

// The number can be given to the next descriptor opened, so no thread may still be using s.
void closeHandle(Handle s) {
    ::close(s);
}

}  // namespace Korvane::socket::detail::io
