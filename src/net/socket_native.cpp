/*
 * Runs the owner's side of one framed TCP connection: opening, sending, closing and reporting
 * status, with the state that helper threads need kept behind a shared pointer. connect puts a
 * fresh connection in place and lets a detached thread open it; that thread marks it connected and
 * raises a flag. send frames a body and, when too much already waits, ends in close. close marks
 * the connection as closing, empties both packet stores, stops the loop, shuts the socket and
 * reports Closed last. connMutex guards replacing and marking the connection, locker() the receive
 * queue.
 */
#include "src/net/socket_native.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include "engine/core/log.h"
#include "engine/lua/native_pressure.h"
#include "src/net/messages.h"
#include "src/net/socket_state.h"

namespace Korvane::socket {
std::mutex& SocketNative::locker() {
    static std::mutex* m = new std::mutex;  // never destroyed: receive threads may outlive main
    return *m;
}

namespace {
std::atomic<int> gHeld{0};
int gCollectAt = SocketNative::kHeldBeforeCollecting;  // main thread only
}  // namespace

int SocketNative::heldCount() {
    return gHeld.load();
}

// Counts this socket once, however many connects follow. At the threshold it first collects the
// scripts' garbage, then sets the next threshold from what is left: 50 still held give max(64,
// 100) = 100, 20 give 64.
void SocketNative::hold() {
    if (held_) return;
    if (gHeld.load() >= gCollectAt) {
        engine::lua::collectForNative();
        gCollectAt = std::max(kHeldBeforeCollecting, 2 * gHeld.load());
    }
    held_ = true;
    ++gHeld;
}

// The flag lets close and the destructor both call this while the count drops only once.
void SocketNative::letGo() {
    if (!held_) return;
    held_ = false;
    --gHeld;
}

SocketNative::SocketNative() : state_(std::make_shared<State>()) {}

// The stop flags and the shutdown come before the joins, which would otherwise wait on a loop that
// nothing had told to end. No listener is called from here.
SocketNative::~SocketNative() {
    letGo();
    state_->isReceive = false;
    ++state_->loopGeneration;
    if (auto conn = state_->current()) {
        conn->beginClose();
        std::lock_guard lock(state_->connMutex);
        conn->shutdown();
    }
    if (thread_.joinable()) thread_.join();
    for (auto& t : retired_)
        if (t.joinable()) t.join();
}

void SocketNative::setTickSource(TickSource tick) {
    state_->tick = std::move(tick);
}
std::int32_t SocketNative::now() const {
    return state_->tick();
}

std::int32_t SocketNative::receivePackTime() const {
    return state_->receivePackTime;
}
void SocketNative::setReceivePackTime(std::int32_t t) {
    state_->receivePackTime = t;
}
std::int16_t SocketNative::msgLen() const {
    return state_->msgLen;
}
std::int32_t SocketNative::readNum() const {
    return state_->readNum;
}

std::size_t SocketNative::queuedPackets() const {
    std::lock_guard lock(locker());
    // Shown packets stay in `taken` until their run is over, so they are subtracted: 5 queued and
    // 10 taken, with 4 shown and 1 of those already popped, give 5 + 10 - 3 = 12.
    return state_->receiveQueue.size() + state_->taken.size() - state_->shownNotTaken();
}
std::size_t SocketNative::queuedBytes() const {
    std::lock_guard lock(locker());
    return state_->queuedBytes;
}

std::int32_t SocketNative::maxReceiveBytes() const {
    return state_->maxReceiveBytes;
}
void SocketNative::setMaxReceiveBytes(std::int32_t bytes) {
    state_->maxReceiveBytes = bytes;
    // A larger bound may let a waiting receive thread read again.
    state_->queueRoom.notify_all();
}

bool SocketNative::isConnect() const {
    // Only this thread replaces the connection, so reading it here needs no lock.
    auto& conn = state_->conn;
    return conn && conn->connected();
}

void SocketNative::connect(const std::string& host, int port_) {
    std::shared_ptr<detail::Connection> old = state_->conn;
    if (old && old->connected()) return;
    state_->isSuccessCallBack = false;
    state_->receivePackTime = now();
    ip = host;
    port = port_;
    hold();
    try {
        auto fresh = std::make_shared<detail::Connection>(state_->nextConnectionId++);
        {
            // An attempt still pending is given up: its socket closes, and its completion
            // finds itself replaced and marks nothing.
            std::lock_guard lock(state_->connMutex);
            state_->conn = fresh;
            if (old) old->shutdown();
        }
        // The lookup, the socket and the connect all run on a thread of their own, so a slow
        // name server never holds up a frame.
        std::thread([state = state_, fresh, host, port_, dns = isUseDns] {
            // Uses only captured values, not the SocketNative, which may be destroyed before this
            // detached thread ends.
            if (!fresh->open(host, port_, dns)) return;
            std::lock_guard lock(state->connMutex);
            // Tested under the lock that connect and close also take, so the attempt cannot be
            // replaced between this test and the marking below.
            if (state->conn != fresh || fresh->closing() || fresh->isShutDown()) {
                fresh->shutdown();
                return;
            }
            fresh->markConnected();
            state->isSuccessCallBack = true;
        }).detach();
    } catch (...) {
        // A failure to allocate or to start the thread ends as a logged message; the caller sees
        // no exception.
        engine::messageLog::plain(messages::errorText(std::current_exception()));
    }
}

void SocketNative::send(std::span<const std::uint8_t> data) {
    auto& conn = state_->conn;
    if (!conn || !conn->connected()) return;
    if (data.empty()) {
        engine::messageLog::plain(messages::kEmptyPacket);
        return;
    }
    if (data.size() > std::size_t(kMaxBody)) {
        engine::messageLog::plain("SocketNative.send: a packet body of " +
                                  std::to_string(data.size()) +
                                  " bytes exceeds the frame limit of 32767 bytes; nothing sent");
        return;
    }
    Bytes frame(2 + data.size());
    // Low byte first: a 300-byte body (0x012C) goes out as 44, 1 and then the body, 302 bytes in
    // all.
    frame[0] = std::uint8_t(data.size());
    frame[1] = std::uint8_t(data.size() >> 8);
    std::memcpy(frame.data() + 2, data.data(), data.size());
    const std::size_t size = frame.size();
    // A negative limit counts as 0; cast directly, it would become a huge bound.
    const std::size_t bound = std::size_t(std::max(0, maxSendBytes));
    if (conn->send(std::move(frame), bound) != detail::Connection::Sent::Full) return;
    engine::messageLog::plain("SocketNative.send: " + std::to_string(conn->pendingBytes()) +
                              " bytes still wait to be sent, and a frame of " +
                              std::to_string(size) + " more would pass maxSendBytes (" +
                              std::to_string(bound) +
                              "): the server is not reading, the connection is closed");
    close();
}

void SocketNative::close() {
    letGo();
    auto conn = state_->conn;
    if (conn) {
        // First of all, so that nothing of this connection is queued or marked connected
        // once the queue below has been emptied.
        std::lock_guard lock(state_->connMutex);
        conn->beginClose();
    }
    detail::BodyFifo dropped;
    {
        std::lock_guard lock(locker());
        // Swapped out so that the bodies are freed after the lock, which all connections share, is
        // released.
        dropped.swap(state_->receiveQueue);
        state_->queuedBytes.store(0, std::memory_order_relaxed);
    }
    state_->queueRoom.notify_all();
    dropped = detail::BodyFifo();
    // Must precede the clear: settling pops the shown packets off the front of `taken`, which has
    // to hold them still.
    state_->settleRun();
    state_->taken.clear();
    stopReceive();
    // The stamp lies closeTimeOut ahead of now: at tick 5000 with the default 60000 it becomes
    // 65000. tickAdd lets it wrap around instead of overflowing.
    state_->receivePackTime = tickAdd(now(), closeTimeOut);
    state_->isSuccessCallBack = false;
    if (conn) {
        std::lock_guard lock(state_->connMutex);
        conn->shutdown();
    }
    callBackSocketStatus(SocketStatus::Closed);
}

void SocketNative::setStatusListener(StatusListener listener) {
    // A new object, not an assignment in place: a call under way holds its own pointer to the old
    // listener, which lives until that call returns.
    netStatusListener_ = std::make_shared<const StatusListener>(std::move(listener));
}

void SocketNative::setPackListeners(PackListeners listeners) {
    // A run being shown ends with the call under way: the new listener takes the rest.
    state_->settleRun();
    recivePackListener_ = std::make_shared<const PackListeners>(std::move(listeners));
}

void SocketNative::setRecivePackListener(PackListener listener) {
    // Filling one form leaves the other two empty, so this also removes a view or run listener set
    // earlier.
    setPackListeners({std::move(listener), PackView(), PackRun()});
}

void SocketNative::setRecivePackView(PackView listener) {
    setPackListeners({PackListener(), std::move(listener), PackRun()});
}

void SocketNative::setRecivePackRun(PackRun listener) {
    setPackListeners({PackListener(), PackView(), std::move(listener)});
}

void SocketNative::clearListeners() {
    netStatusListener_.reset();
    state_->settleRun();
    recivePackListener_.reset();
}

void SocketNative::callBackSocketStatus(SocketStatus status) {
    // A copy: the listener may replace or clear itself while it runs.
    auto listener = netStatusListener_;
    // The pointer is null after clearListeners, and the function is empty when an empty one was
    // set; calling that would throw std::bad_function_call.
    if (!listener || !*listener) return;
    try {
        (*listener)(static_cast<int>(status));
    } catch (...) {
        // The exception ends here, so close still returns normally to its caller.
        messages::logCaught(messages::kStatusListenerError, std::current_exception());
    }
}

}  // namespace Korvane::socket
