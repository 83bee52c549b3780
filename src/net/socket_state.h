#pragma once
// What a SocketNative shares with its receive and connect threads. Those threads hold it by
// shared pointer, so it outlives the object when a thread is still finishing.
#include <atomic>
#include <deque>
#include <memory>
#include <mutex>

#include "src/net/connection.h"
#include "src/net/frame_cutter.h"
#include "src/net/socket_native.h"

namespace Korvane::socket {

struct SocketNative::State {
    TickSource tick = platformTickCount;

    std::atomic<std::int32_t> receivePackTime{0};
    std::atomic<bool> isReceive{false};
    std::atomic<bool> isSuccessCallBack{false};
    // Each started loop runs only while this still holds the number it was started with.
    std::atomic<std::uint64_t> loopGeneration{0};

    // Guards `conn` against the connect thread, which may only mark the current attempt.
    std::mutex connMutex;
    std::shared_ptr<detail::Connection> conn;
    std::uint64_t nextConnectionId = 1;

    std::deque<Bytes> receiveQueue;  // under locker()

    // Owned by the one running loop.
    FrameCutter cutter;
    std::uint64_t cutterConnection = 0;  // the connection whose stream the cutter follows
    bool endOfStream = false;            // that connection's peer has closed its side
    bool closeReported = false;          // the mid-body close has been written for it
    std::atomic<std::int16_t> msgLen{0};
    std::atomic<std::int32_t> readNum{0};

    std::shared_ptr<detail::Connection> current() {
        std::lock_guard lock(connMutex);
        return conn;
    }
};

void receiveLoop(std::shared_ptr<SocketNative::State> state, std::uint64_t generation,
                 std::vector<std::thread> previous, std::shared_ptr<std::atomic<bool>> done);

}  // namespace Korvane::socket
