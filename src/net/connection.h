#pragma once
// One TCP socket and what uses it off the main thread: the connect thread, the receive loop and
// the sender. Shared by all of them; the descriptor is closed only when the last one lets go,
// so no thread ever touches a descriptor number that the process has reused.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "src/net/packet_bytes.h"
#include "src/net/socket_io.h"

namespace Korvane::socket::detail {

class Connection {
  public:
    explicit Connection(std::uint64_t id);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    std::uint64_t id() const { return id_; }

    // On the connect thread: the address family (from a lookup when useDns, else IPv4), the
    // socket and its options, then the connect itself. An error before the attempt starts is
    // written to the message log as its own text; a failed attempt writes nothing. True when
    // the connection is established (it counts as connected only after markConnected).
    bool open(const std::string& host, int port, bool useDns);

    bool connected() const { return connected_.load(std::memory_order_acquire); }
    void markConnected() { connected_.store(true, std::memory_order_release); }
    // A socket operation failed: no longer connected.
    void markFailed() { connected_.store(false, std::memory_order_release); }

    // The owner is closing this connection (set before anything else of the close happens).
    void beginClose() { closing_.store(true, std::memory_order_release); }
    bool closing() const { return closing_.load(std::memory_order_acquire); }

    // Not connected any more; the socket is shut down both ways and every thread waiting on it
    // wakes up. Any thread, any state, any number of times.
    void shutdown();
    bool isShutDown() const { return shut_.load(std::memory_order_acquire); }

    enum class Sent { Taken, NotConnected, Full };
    // Queues one frame for sending: it leaves whole and after every frame queued before it.
    // Never blocks: what the kernel does not take at once is written by the sender thread.
    // Full, with nothing of the frame taken, when bytes already wait for the sender and this
    // frame would bring them past maxPending.
    Sent send(Bytes frame, std::size_t maxPending);
    // Bytes handed to send that the kernel has not taken yet.
    std::size_t pendingBytes() const;

    enum class Wait { Readable, Timeout, Shut };
    // Waits at most timeoutMs for bytes to read.
    Wait waitReadable(int timeoutMs) const;
    // A non-blocking receive.
    io::Transfer receive(std::uint8_t* into, std::size_t n) const;
    // How many received bytes wait to be read.
    std::size_t available() const;

    io::Handle fd() const { return fd_.load(std::memory_order_acquire); }

  private:
    bool connectTo(const std::string& host, int port, io::Family family);
    bool waitWritable();
    void senderMain();
    bool writeAll(const std::uint8_t* p, std::size_t n);
    void dropOutbox();  // under sendMutex_

    const std::uint64_t id_;
    std::atomic<io::Handle> fd_{io::kNoHandle};
    io::Waker waker_;  // breaks off every wait on the socket at shutdown
    std::atomic<bool> connected_{false};
    std::atomic<bool> closing_{false};
    std::atomic<bool> shut_{false};

    struct Pending {
        Bytes frame;
        std::size_t sent;
    };
    mutable std::mutex sendMutex_;
    std::condition_variable sendReady_;
    std::deque<Pending> outbox_;
    bool senderBusy_ = false;  // the sender is writing a frame it took from the outbox
    std::size_t pending_ = 0;  // the unsent bytes of the outbox and of the frame being written
    std::thread sender_;
};

}  // namespace Korvane::socket::detail
