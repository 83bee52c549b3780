#pragma once
// What a SocketNative shares with its receive and connect threads. Those threads hold it by
// shared pointer, so it outlives the object when a thread is still finishing.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

#include "src/net/connection.h"
#include "src/net/frame_cutter.h"
#include "src/net/queued_body.h"
#include "src/net/socket_native.h"

namespace Korvane::socket {

struct SocketNative::State {
    TickSource tick = platformTickCount;

    // The receive thread writes these for every read: on a cache line of their own, so that
    // the pump's every look at its flags below does not fetch the line back from that thread.
    alignas(64) std::atomic<std::int32_t> receivePackTime{0};
    std::atomic<std::int16_t> msgLen{0};
    std::atomic<std::int32_t> readNum{0};

    alignas(64) std::atomic<bool> isReceive{false};
    std::atomic<bool> isSuccessCallBack{false};
    // Each started loop runs only while this still holds the number it was started with.
    std::atomic<std::uint64_t> loopGeneration{0};

    // Guards `conn` against the connect thread, which may only mark the current attempt.
    std::mutex connMutex;
    std::shared_ptr<detail::Connection> conn;
    std::uint64_t nextConnectionId = 1;

    detail::BodyFifo receiveQueue;  // under locker()
    // What receiveQueue costs, by queueCost: changed under locker() together with the queue,
    // and read without it where a glance serves (an empty queue, room to read).
    std::atomic<std::size_t> queuedBytes{0};
    // The pump's thread alone: the oldest packets, taken out of receiveQueue together under one
    // lock and delivered one by one. They stand in front of receiveQueue: a pump called from a
    // listener delivers them first, and close drops them with the rest.
    alignas(64) std::deque<detail::QueuedBody> taken;
    // The pump's thread alone: the run of the first packets of `taken` being shown to a
    // listener, while it is. The packets it has shown leave `taken` when the run is over.
    struct ShownRun {
        engine::lua::BytesRun* run;
        std::int32_t popped = 0;  // of the shown packets, those already out of `taken`
        bool ended = false;       // settleRun ended it
    };
    ShownRun* shown = nullptr;
    // What changes `taken` or the listener while a run is shown (a pump called from the
    // listener, close, a new listener) calls this first: the shown packets leave `taken`, and
    // the run ends with the call under way, so `taken` stands as packet-by-packet delivery
    // leaves it and the pump delivers the rest of its batch that way.
    void settleRun() {
        if (!shown) return;
        dropShown(*shown);
        shown->run->count = shown->run->next;
        shown->ended = true;
    }
    // The packets the run has shown so far leave `taken`.
    void dropShown(ShownRun& run) {
        detail::BlockReleases releases;
        for (; run.popped < run.run->next; ++run.popped) {
            releases.add(taken.front());
            taken.pop_front();
        }
    }
    std::size_t shownNotTaken() const {
        return shown ? std::size_t(shown->run->next - shown->popped) : 0;
    }
    std::atomic<std::int32_t> maxReceiveBytes{SocketNative::kDefaultMaxReceiveBytes};
    // With locker(): the pump signals it when it has drained a queue that was full to half the
    // bound. A receive thread that found the queue full waits for that, not just for room for
    // the next read: each wake-up then reads a good part of the bound, instead of one read per
    // pump call that makes room, with a wake-up (a system call on the pump's thread) each time.
    std::condition_variable queueRoom;

    std::size_t bound() const { return std::size_t(std::max<std::int32_t>(0, maxReceiveBytes)); }
    // The receive loop holds off reading while this is true.
    bool queueFull() const { return queuedBytes.load(std::memory_order_relaxed) > bound(); }
    bool queueDrained() const { return queuedBytes.load(std::memory_order_relaxed) <= bound() / 2; }
    // Under locker().
    void addQueued(std::size_t cost) {
        queuedBytes.store(queuedBytes.load(std::memory_order_relaxed) + cost,
                          std::memory_order_relaxed);
    }
    // Under locker(): whether this drained the queue (queueRoom is then to be signalled).
    bool takeQueued(std::size_t cost) {
        const bool wasDrained = queueDrained();
        queuedBytes.store(queuedBytes.load(std::memory_order_relaxed) - cost,
                          std::memory_order_relaxed);
        return !wasDrained && queueDrained();
    }

    // Owned by the one running loop.
    alignas(64) FrameCutter cutter;
    std::uint64_t cutterConnection = 0;  // the connection whose stream the cutter follows
    bool endOfStream = false;            // that connection's peer has closed its side
    bool closeReported = false;          // the mid-body close has been written for it

    std::shared_ptr<detail::Connection> current() {
        std::lock_guard lock(connMutex);
        return conn;
    }
};

// What a queued packet counts against maxReceiveBytes: its body and what keeping it costs (the
// array's header, the allocator's and the queue's share), so a flood of tiny frames is held to
// the bound in memory too, not only in body bytes.
inline std::size_t queueCost(const detail::QueuedBody& body) {
    return body.size() + 64;
}

void receiveLoop(std::shared_ptr<SocketNative::State> state, std::uint64_t generation,
                 std::vector<std::thread> previous, std::shared_ptr<std::atomic<bool>> done);

}  // namespace Korvane::socket
