#include "src/net/connection.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <system_error>

#include "engine/core/log.h"

namespace Korvane::socket::detail {
namespace {

constexpr int kBufferSize = 64000;

std::string errnoText(int err) {
    return std::system_category().message(err);
}

struct AddrInfoDeleter {
    void operator()(addrinfo* a) const { freeaddrinfo(a); }
};
using AddrInfo = std::unique_ptr<addrinfo, AddrInfoDeleter>;

// getaddrinfo with its error as text; null on failure.
AddrInfo lookup(const std::string& host, const char* service, int family, std::string* error) {
    addrinfo hints{};
    hints.ai_family = family;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* res = nullptr;
    int rc = getaddrinfo(host.c_str(), service, &hints, &res);
    if (rc != 0) {
        if (error) *error = rc == EAI_SYSTEM ? errnoText(errno) : gai_strerror(rc);
        return nullptr;
    }
    if (!res && error) *error = "no address found for host " + host;
    return AddrInfo(res);
}

}  // namespace

Connection::Connection(std::uint64_t id) : id_(id) {
    waker_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // The error's own text, which connect writes as it stands.
    if (waker_ < 0) throw std::system_error(errno, std::system_category());
}

Connection::~Connection() {
    shutdown();
    if (sender_.joinable()) {
        if (sender_.get_id() == std::this_thread::get_id())
            sender_.detach();
        else
            sender_.join();
    }
    int fd = fd_.exchange(-1);
    if (fd >= 0) ::close(fd);
    if (waker_ >= 0) ::close(waker_);
}

void Connection::shutdown() {
    connected_.store(false, std::memory_order_release);
    if (shut_.exchange(true, std::memory_order_acq_rel)) return;
    std::uint64_t one = 1;
    [[maybe_unused]] auto w = ::write(waker_, &one, sizeof one);
    int fd = fd_.load(std::memory_order_acquire);
    if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
    {
        std::lock_guard lock(sendMutex_);
        dropOutbox();
    }
    sendReady_.notify_all();
}

void Connection::dropOutbox() {
    for (auto& p : outbox_) pending_ -= p.frame.size() - p.sent;
    outbox_.clear();
}

std::size_t Connection::pendingBytes() const {
    std::lock_guard lock(sendMutex_);
    return pending_;
}

bool Connection::open(const std::string& host, int port, bool useDns) {
    if (isShutDown()) return false;
    int family = AF_INET;
    if (useDns) {
        std::string error;
        AddrInfo found = lookup(host, nullptr, AF_UNSPEC, &error);
        if (!found) {
            engine::messageLog::plain(error);
            return false;
        }
        family = found->ai_family;
    }
    if (port < 0 || port > 65535) {
        engine::messageLog::plain("port " + std::to_string(port) + " lies outside 0 to 65535");
        return false;
    }
    int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_TCP);
    if (fd < 0) {
        engine::messageLog::plain(errnoText(errno));
        return false;
    }
    fd_.store(fd, std::memory_order_release);
    // A shutdown that ran before the descriptor was published could not reach it.
    if (isShutDown()) {
        ::shutdown(fd, SHUT_RDWR);
        return false;
    }
    int one = 1, size = kBufferSize;
    if (setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one) != 0 ||
        setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size) != 0 ||
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size) != 0) {
        engine::messageLog::plain(errnoText(errno));
        return false;
    }
    return connectTo(host, port, family);
}

bool Connection::connectTo(const std::string& host, int port, int family) {
    // The host text is resolved once more for the socket's own family; an attempt that finds
    // nothing to reach fails quietly, as a refused one does.
    std::string service = std::to_string(port);
    AddrInfo addrs = lookup(host, service.c_str(), family, nullptr);
    if (!addrs) return false;
    int fd = this->fd();
    for (addrinfo* a = addrs.get(); a; a = a->ai_next) {
        if (isShutDown()) return false;
        int rc = ::connect(fd, a->ai_addr, a->ai_addrlen);
        if (rc == 0) return true;
        if (errno != EINPROGRESS && errno != EINTR) continue;
        if (!waitWritable()) return false;
        int err = 0;
        socklen_t len = sizeof err;
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0) return true;
    }
    return false;
}

bool Connection::waitWritable() {
    pollfd p[2] = {{fd(), POLLOUT, 0}, {waker_, POLLIN, 0}};
    for (;;) {
        int rc = ::poll(p, 2, -1);
        if (rc < 0 && errno == EINTR) continue;
        if (rc < 0 || (p[1].revents & POLLIN) || isShutDown()) return false;
        if (p[0].revents) return true;
    }
}

Connection::Wait Connection::waitReadable(int timeoutMs) const {
    pollfd p[2] = {{fd(), POLLIN, 0}, {waker_, POLLIN, 0}};
    int rc = ::poll(p, 2, timeoutMs);
    if (isShutDown() || (rc > 0 && (p[1].revents & POLLIN))) return Wait::Shut;
    if (rc > 0 && p[0].revents) return Wait::Readable;
    return Wait::Timeout;
}

long Connection::receive(std::uint8_t* into, std::size_t n) const {
    for (;;) {
        long r = ::recv(fd(), into, n, MSG_DONTWAIT);
        if (r < 0 && errno == EINTR) continue;
        return r;
    }
}

std::size_t Connection::available() const {
    int n = 0;
    return ::ioctl(fd(), FIONREAD, &n) == 0 && n > 0 ? std::size_t(n) : 0;
}

Connection::Sent Connection::send(Bytes frame, std::size_t maxPending) {
    std::unique_lock lock(sendMutex_);
    if (!connected() || isShutDown()) return Sent::NotConnected;
    // Checked before anything is written, so a refused frame leaves no part of itself behind.
    // With nothing waiting, the kernel takes what it can and the rest waits whatever the bound:
    // a single frame never counts as a peer that stopped reading.
    if (pending_ > 0 && pending_ + frame.size() > maxPending) return Sent::Full;
    std::size_t sent = 0;
    if (outbox_.empty() && !senderBusy_) {
        // Most frames fit into the kernel's buffer at once; only the rest waits for the sender.
        while (sent < frame.size()) {
            long r =
                ::send(fd(), frame.data() + sent, frame.size() - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
            if (r > 0) {
                sent += std::size_t(r);
            } else if (r < 0 && errno == EINTR) {
                continue;
            } else if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                break;
            } else {
                markFailed();
                return Sent::Taken;  // no error of a send is reported
            }
        }
        if (sent == frame.size()) return Sent::Taken;
    }
    pending_ += frame.size() - sent;
    outbox_.push_back({std::move(frame), sent});
    if (!sender_.joinable()) sender_ = std::thread([this] { senderMain(); });
    lock.unlock();
    sendReady_.notify_one();
    return Sent::Taken;
}

void Connection::senderMain() {
    std::unique_lock lock(sendMutex_);
    for (;;) {
        sendReady_.wait(lock, [this] { return !outbox_.empty() || isShutDown(); });
        if (isShutDown()) return;
        Pending item = std::move(outbox_.front());
        outbox_.pop_front();
        senderBusy_ = true;
        lock.unlock();
        bool ok = writeAll(item.frame.data() + item.sent, item.frame.size() - item.sent);
        lock.lock();
        senderBusy_ = false;
        pending_ -= item.frame.size() - item.sent;
        if (!ok) {
            // No error of a send is reported; the link just stops counting as connected.
            if (!isShutDown()) markFailed();
            dropOutbox();
            return;
        }
    }
}

bool Connection::writeAll(const std::uint8_t* p, std::size_t n) {
    while (n > 0) {
        if (isShutDown()) return false;
        long r = ::send(fd(), p, n, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (r > 0) {
            p += r;
            n -= std::size_t(r);
        } else if (r < 0 && errno == EINTR) {
            continue;
        } else if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!waitWritable()) return false;
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace Korvane::socket::detail
