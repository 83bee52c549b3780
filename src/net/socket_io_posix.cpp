// Sockets on Linux and the other POSIX systems: poll, an eventfd (a pipe where there is none) as
// the waker, MSG_NOSIGNAL against SIGPIPE.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/eventfd.h>
#endif

#include <cerrno>
#include <stdexcept>
#include <system_error>

#include "src/net/socket_io_platform.h"

namespace Korvane::socket::detail::io {

namespace platform {

std::span<const ErrorRow> errorRows() {
    // Static, so the returned span stays valid after the call. EAGAIN and EWOULDBLOCK are the same
    // number on Linux; the repeated row does no harm, because the search stops at the first and
    // both give WouldBlock.
    static constexpr ErrorRow rows[] = {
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
    return rows;
}

std::span<const ResolverRow> resolverRows() {
    // The last two codes are not defined by every C library, so their rows exist only where the
    // macros do.
    static constexpr ResolverRow rows[] = {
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
    return rows;
}

std::string unknownErrorText(int code) {
    return std::system_category().message(code);
}

std::string unknownLookupText(int code) {
    // EAI_SYSTEM says only that the cause is in errno, so nothing may change errno between
    // getaddrinfo and this call.
    if (code == EAI_SYSTEM) return errorText(errno);
    return gai_strerror(code);
}

// POSIX sockets need no start-up; the empty body lets the shared lookup() call it on every
// platform.
void startup() {}

bool interrupted(int code) {
    return code == EINTR;
}
bool wouldBlock(int code) {
    return code == EAGAIN || code == EWOULDBLOCK;
}
// A connect interrupted by a signal goes on in the background, just like EINPROGRESS. Calling
// connect again would fail with EALREADY, so EINTR also leads to waiting for writability and then
// connectResult().
bool connectPending(int code) {
    return code == EINPROGRESS || code == EINTR;
}

// MSG_NOSIGNAL: a peer that has gone fails the send instead of raising SIGPIPE.
long sendOnce(Handle s, const std::uint8_t* p, std::size_t n) {
    // MSG_DONTWAIT makes this one call non-blocking whatever mode the socket is in.
    return ::send(s, p, n, MSG_DONTWAIT | MSG_NOSIGNAL);
}
long receiveOnce(Handle s, std::uint8_t* into, std::size_t n) {
    return ::recv(s, into, n, MSG_DONTWAIT);
}

}  // namespace platform

int lastError() {
    return errno;
}

Handle openStream(Family family) {
    // The flags are set as the socket is created; with a later fcntl, a fork and exec on another
    // thread could slip in between and inherit it. A failure gives -1, which is kNoHandle, with
    // errno untouched.
    return ::socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_TCP);
}

Waker::Waker() {
#ifdef __linux__
    // The counter starts at 0, so the descriptor is not readable until wake() adds to it. No code
    // here reads it back, which is what keeps it readable afterwards.
    waitOn_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // The error's own text, which connect writes as it stands.
    if (waitOn_ < 0) throw std::runtime_error(errorText(errno));
#else
    int p[2];
    if (::pipe(p) != 0) throw std::runtime_error(errorText(errno));
    // Non-blocking matters for the write end: repeated wake() calls could fill the pipe, and a
    // blocking write would then hang the caller.
    for (int fd : p) {
        fcntl(fd, F_SETFD, FD_CLOEXEC);
        fcntl(fd, F_SETFL, O_NONBLOCK);
    }
    waitOn_ = p[0];
    wakeBy_ = p[1];
#endif
}

// With an eventfd wakeBy_ is still kNoHandle, so only one descriptor is closed. No thread may
// still be in waitFor() with this waker.
Waker::~Waker() {
    if (waitOn_ >= 0) ::close(waitOn_);
    if (wakeBy_ >= 0) ::close(wakeBy_);
}

void Waker::wake() {
#ifdef __linux__
    // An eventfd accepts only writes of eight bytes, hence the 64-bit value.
    std::uint64_t one = 1;
    // The result can be ignored: a write refused because the counter is full means the descriptor
    // is already readable.
    [[maybe_unused]] auto w = ::write(waitOn_, &one, sizeof one);
#else
    char one = 1;
    [[maybe_unused]] auto w = ::write(wakeBy_, &one, 1);
#endif
}

Wait waitFor(Handle s, bool forWrite, const Waker& waker, int timeoutMs) {
    // Slot 0 is the socket and slot 1 the waker; the checks below rely on that order.
    pollfd p[2] = {{s, short(forWrite ? POLLOUT : POLLIN), 0}, {waker.waitOn_, POLLIN, 0}};
    int rc = ::poll(p, 2, timeoutMs);
    // Not retried here, because poll would start again with the full timeoutMs; the caller knows
    // how much time is left.
    if (rc < 0) return errno == EINTR ? Wait::Interrupted : Wait::Failed;
    if (rc == 0) return Wait::Timeout;
    // Checked before the socket, so a wake wins even when data arrived at the same moment.
    if (p[1].revents & POLLIN) return Wait::Woken;
    // Any event counts, since poll reports POLLERR and POLLHUP without being asked. A refused
    // connect therefore returns Ready, and connectResult() then gives ECONNREFUSED.
    return p[0].revents ? Wait::Ready : Wait::Timeout;
}

std::size_t available(Handle s) {
    int n = 0;
    // A failed query also gives 0, so 0 does not prove that the socket is healthy or still open.
    return ::ioctl(s, FIONREAD, &n) == 0 && n > 0 ? std::size_t(n) : 0;
}

// Ends both directions but keeps the descriptor, so a thread polling it wakes up and the number
// cannot be reused before closeHandle().
void shutdownBoth(Handle s) {
    ::shutdown(s, SHUT_RDWR);
}

// The system may give the same number to the next file or socket opened, so no thread may still be
// using s.
void closeHandle(Handle s) {
    ::close(s);
}

}  // namespace Korvane::socket::detail::io
