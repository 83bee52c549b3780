#include "src/net/connection.h"
#include "engine/core/profile/profile.h"

#include <cstring>

#include "engine/core/log.h"

namespace Korvane::socket::detail {
namespace {

constexpr int kBufferSize = 64000;

}  // namespace

Connection::Connection(std::uint64_t id) : id_(id) {}

Connection::~Connection() {
    shutdown();
    if (sender_.joinable()) {
        if (sender_.get_id() == std::this_thread::get_id())
            sender_.detach();
        else
            sender_.join();
    }
    io::Handle fd = fd_.exchange(io::kNoHandle);
    if (fd != io::kNoHandle) io::closeHandle(fd);
}

void Connection::shutdown() {
    connected_.store(false, std::memory_order_release);
    if (shut_.exchange(true, std::memory_order_acq_rel)) return;
    waker_.wake();
    io::Handle fd = fd_.load(std::memory_order_acquire);
    if (fd != io::kNoHandle) io::shutdownBoth(fd);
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
    io::Family family = io::ipv4();
    if (useDns) {
        std::string error;
        io::Addresses found = io::lookup(host, nullptr, io::anyFamily(), &error);
        if (found.empty()) {
            engine::messageLog::plain(error);
            return false;
        }
        family = found.front().family;
    }
    if (port < 0 || port > 65535) {
        engine::messageLog::plain("port " + std::to_string(port) + " lies outside 0 to 65535");
        return false;
    }
    io::Handle fd = io::openStream(family);
    if (fd == io::kNoHandle) {
        engine::messageLog::plain(io::errorText(io::lastError()));
        return false;
    }
    fd_.store(fd, std::memory_order_release);
    // A shutdown that ran before the descriptor was published could not reach it.
    if (isShutDown()) {
        io::shutdownBoth(fd);
        return false;
    }
    if (!io::setStreamOptions(fd, kBufferSize)) {
        engine::messageLog::plain(io::errorText(io::lastError()));
        return false;
    }
    return connectTo(host, port, family);
}

bool Connection::connectTo(const std::string& host, int port, io::Family family) {
    // The host text is resolved once more for the socket's own family; an attempt that finds
    // nothing to reach fails quietly, as a refused one does.
    std::string service = std::to_string(port);
    io::Addresses addrs = io::lookup(host, service.c_str(), family, nullptr);
    const io::Handle fd = this->fd();
    for (const io::Address& a : addrs) {
        if (isShutDown()) return false;
        switch (io::startConnect(fd, a)) {
            case io::Connect::Done:
                return true;
            case io::Connect::Failed:
                continue;
            case io::Connect::Pending:
                break;
        }
        if (!waitWritable()) return false;
        if (io::connectResult(fd) == 0) return true;
    }
    return false;
}

bool Connection::waitWritable() {
    for (;;) {
        io::Wait w = io::waitFor(fd(), true, waker_, -1);
        if (w == io::Wait::Interrupted || w == io::Wait::Timeout) continue;
        if (w != io::Wait::Ready || isShutDown()) return false;
        return true;
    }
}

Connection::Wait Connection::waitReadable(int timeoutMs) const {
    io::Wait w = io::waitFor(fd(), false, waker_, timeoutMs);
    if (isShutDown() || w == io::Wait::Woken) return Wait::Shut;
    return w == io::Wait::Ready ? Wait::Readable : Wait::Timeout;
}

io::Transfer Connection::receive(std::uint8_t* into, std::size_t n) const {
    return io::receiveSome(fd(), into, n);
}

std::size_t Connection::available() const {
    return io::available(fd());
}

Connection::Sent Connection::send(Bytes frame, std::size_t maxPending) {
    std::unique_lock lock(sendMutex_);
    if (!connected() || isShutDown()) return Sent::NotConnected;
    if (engine::profile::active()) [[unlikely]] {
        engine::profile::totals().socketBytesOut.add(std::int64_t(frame.size()));
        engine::profile::totals().packetsOut.add(1);
    }
    // Checked before anything is written, so a refused frame leaves no part of itself behind.
    // With nothing waiting, the kernel takes what it can and the rest waits whatever the bound:
    // a single frame never counts as a peer that stopped reading.
    if (pending_ > 0 && pending_ + frame.size() > maxPending) return Sent::Full;
    std::size_t sent = 0;
    if (outbox_.empty() && !senderBusy_) {
        // Most frames fit into the kernel's buffer at once; only the rest waits for the sender.
        while (sent < frame.size()) {
            io::Transfer t = io::sendSome(fd(), frame.data() + sent, frame.size() - sent);
            if (t.kind == io::Transfer::Moved) {
                sent += t.bytes;
            } else if (t.kind == io::Transfer::WouldBlock) {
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
        io::Transfer t = io::sendSome(fd(), p, n);
        if (t.kind == io::Transfer::Moved) {
            p += t.bytes;
            n -= t.bytes;
        } else if (t.kind == io::Transfer::WouldBlock) {
            if (!waitWritable()) return false;
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace Korvane::socket::detail
