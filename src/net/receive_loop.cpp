// The receive loop (one thread per started loop) and the packet pump (the owner's thread).
#include <algorithm>
#include <chrono>
#include <exception>
#include <stdexcept>
#include <utility>

#include "engine/core/log.h"
#include "engine/core/profile/profile.h"
#include "src/net/messages.h"
#include "src/net/socket_state.h"

namespace Korvane::socket {
namespace {

constexpr int kPollMs = 10;                // the longest a wait goes without a flag check
constexpr std::size_t kChunk = 64 * 1024;  // one read takes whatever the kernel holds
constexpr std::size_t kDirectBody = 8192;  // bodies this large are received in place

using State = SocketNative::State;
using detail::Connection;

void receiveError(const std::string& text) {
    engine::messageLog::plain(messages::format(messages::kReceiveError, text));
}

void pause() {
    std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
}

bool running(const State& st, std::uint64_t generation) {
    return st.isReceive.load() && st.loopGeneration.load() == generation;
}

// A body cut by close(): written once per connection, as a blocked receive that the closing
// socket broke off.
void reportClosedMidBody(State& st, const Connection& conn) {
    if (st.closeReported || st.cutterConnection != conn.id() || st.cutter.msgLen() <= 0) return;
    if (!conn.closing() && !conn.isShutDown()) return;
    st.closeReported = true;
    receiveError("the connection was closed while a packet body of " +
                 std::to_string(st.cutter.msgLen()) + " bytes was being received (" +
                 std::to_string(st.cutter.readNum()) + " arrived)");
}

void publishState(State& st) {
    st.msgLen.store(st.cutter.msgLen(), std::memory_order_relaxed);
    st.readNum.store(st.cutter.readNum(), std::memory_order_relaxed);
}

// Whether the queue has room for what the next read brings; when it has none, waits a little
// for the pump to drain it (State::queueRoom). Bytes that have arrived meanwhile stay in the socket, where TCP's
// flow control holds the server back; that they are there is the connection's sign of life.
bool roomToRead(State& st, Connection& conn) {
    if (!st.queueFull()) return true;  // the pump only ever makes more room
    {
        std::unique_lock lock(SocketNative::locker());
        if (!st.queueFull()) return true;
        if (st.queueRoom.wait_for(lock, std::chrono::milliseconds(kPollMs),
                                  [&] { return st.queueDrained(); }))
            return true;
    }
    if (!conn.closing() && conn.available() > 0) st.receivePackTime.store(st.tick());
    return false;
}

// A new connection's stream starts at a header.
void meetConnection(State& st, const Connection& conn) {
    if (st.cutterConnection == conn.id()) return;
    st.cutter.reset();
    st.cutterConnection = conn.id();
    st.endOfStream = false;
    st.closeReported = false;
    publishState(st);
}

// Whether there is something to read now: not after the end of the stream, not while the queue
// is full, and only when the socket turns readable within the poll.
bool readable(State& st, Connection& conn) {
    if (st.endOfStream) {
        pause();
        return false;
    }
    if (!roomToRead(st, conn)) return false;
    switch (conn.waitReadable(kPollMs)) {
        case Connection::Wait::Timeout:
            return false;
        case Connection::Wait::Shut:
            reportClosedMidBody(st, conn);
            return false;
        case Connection::Wait::Readable:
            return true;
    }
    return false;
}

// A read that moved no bytes: nothing to take yet, a broken connection, or the end of the
// stream. On a connection being closed, each is the close's doing.
void readEnded(State& st, Connection& conn, const detail::io::Transfer& t) {
    if (t.kind == detail::io::Transfer::WouldBlock) return;
    if (conn.closing() || conn.isShutDown()) {
        reportClosedMidBody(st, conn);
        return;
    }
    if (t.kind == detail::io::Transfer::Failed) {
        conn.markFailed();
        receiveError(detail::io::errorText(t.error));
        return;
    }
    st.endOfStream = true;  // stays connected; the silence check decides its fate
}

// The bodies of one read enter the queue together, under one lock: a read of small frames holds
// thousands of them, and a lock per body made the pump wait on this thread.
void queueBodies(State& st, const Connection& conn, std::vector<detail::QueuedBody>& bodies) {
    if (bodies.empty()) return;
    std::size_t cost = 0;
    for (auto& body : bodies) cost += queueCost(body);
    std::lock_guard lock(SocketNative::locker());
    // A closing connection's packets are dropped, as close() drops the queued ones.
    if (!conn.closing()) {
        st.addQueued(cost);
        st.receiveQueue.append(bodies);
    }
}

// Cuts the frames out of the `got` bytes just read (into the chunk, or with `direct` in place
// into the body being received) and queues their bodies. False at a frame length that no
// stream carries.
bool cutFrames(State& st, const Connection& conn, const std::vector<std::uint8_t>& chunk,
               std::size_t got, bool direct, std::vector<detail::QueuedBody>& bodies,
               detail::BodyWriter& writer) {
    std::int32_t now = 0;
    bool haveNow = false;
    auto onHeader = [&] {
        // Every frame's header is a sign of life; one reading of the clock serves a whole read.
        if (!haveNow) {
            now = st.tick();
            haveNow = true;
        }
        st.receivePackTime.store(now);
    };
    bodies.clear();
    engine::profile::Zone zone("receive");
    struct OnBody {
        std::vector<detail::QueuedBody>& bodies;
        detail::BodyWriter& writer;
        void operator()(std::span<const std::uint8_t> body) {
            bodies.push_back(writer.place(body));
        }
        void operator()(Bytes&& body) { bodies.emplace_back(std::move(body)); }
    } onBody{bodies, writer};
    bool ok = true;
    if (direct)
        st.cutter.bodyReceived(got, onBody);
    else
        ok = st.cutter.feed(std::span<const std::uint8_t>(chunk.data(), got), onHeader, onBody);
    if (engine::profile::active()) {
        auto& totals = engine::profile::totals();
        totals.socketBytesIn.add(std::int64_t(got));
        totals.packetsIn.add(std::int64_t(bodies.size()));
        zone.setCount(std::int64_t(bodies.size()));
    }
    queueBodies(st, conn, bodies);
    bodies.clear();
    publishState(st);
    return ok;
}

// After a frame length that cannot be right nothing in the stream can be trusted to start a
// frame: the connection is given up.
void abandonStream(State& st, Connection& conn) {
    std::int16_t bad = st.cutter.badLength();
    receiveError("received a frame length of " + std::to_string(bad) +
                 "; the stream cannot be resynchronised, the connection is shut down");
    conn.markFailed();
    conn.shutdown();
}

// One pass over a connected socket: wait a little for bytes, take what is there, cut frames.
// False when the stream is broken beyond repair and the loop must end.
bool pass(State& st, Connection& conn, std::vector<std::uint8_t>& chunk,
          std::vector<detail::QueuedBody>& bodies, detail::BodyWriter& writer) {
    meetConnection(st, conn);
    if (!readable(st, conn)) return true;
    const bool direct = st.cutter.bodyRemaining() >= kDirectBody;
    const detail::io::Transfer t =
        direct ? conn.receive(st.cutter.bodyTail(), st.cutter.bodyRemaining())
               : conn.receive(chunk.data(), chunk.size());
    if (t.kind != detail::io::Transfer::Moved) {
        readEnded(st, conn, t);
        return true;
    }
    if (cutFrames(st, conn, chunk, t.bytes, direct, bodies, writer)) return true;
    abandonStream(st, conn);
    return false;
}

// The oldest undelivered packet: from the pump's batch, or when a listener has emptied that
// (a pump called from inside it), from the shared queue. Throws when there is none left (a
// listener closed the connection during the batch).
detail::QueuedBody takeOldest(State& st) {
    if (st.taken.empty()) {
        detail::QueuedBody body;
        bool madeRoom;
        {
            std::lock_guard lock(SocketNative::locker());
            if (st.receiveQueue.empty()) throw std::runtime_error("the packet queue is empty");
            body = std::move(st.receiveQueue.front());
            st.receiveQueue.pop_front();
            madeRoom = st.takeQueued(queueCost(body));
        }
        if (madeRoom) st.queueRoom.notify_all();
        return body;
    }
    detail::QueuedBody packet = std::move(st.taken.front());
    st.taken.pop_front();
    return packet;
}

// Shows the first `n` packets of the batch to a listener that takes runs, as they stand at the
// front of `taken`, a run of up to kRun at a time. Returns how many of the batch's steps that
// took: all n, or fewer when the run was ended early (settleRun), whereupon the pump goes on
// packet by packet exactly as when the listener is called once a packet.
std::size_t showRuns(State& st, const SocketNative::PackRun& listener, std::size_t n) {
    constexpr std::size_t kRun = 64;
    using engine::lua::BytesRun;
    BytesRun::Item items[kRun];
    std::size_t done = 0;
    while (done < n) {
        const std::size_t m = std::min({kRun, n - done, st.taken.size()});
        if (m == 0) break;
        for (std::size_t j = 0; j < m; ++j) {
            const auto body = st.taken[j].view();
            items[j] = {body.data(), std::int32_t(body.size())};
        }
        BytesRun run{items, std::int32_t(m), 0};
        State::ShownRun shown{&run};
        State::ShownRun* const outer = std::exchange(st.shown, &shown);
        while (run.next < run.count) {
            const std::int32_t before = run.next;
            try {
                listener(run);
            } catch (...) {
                // An error before the listener ran (a state that cannot be called) costs the
                // packet all the same, as it does packet by packet.
                if (run.next == before) ++run.next;
                messages::logCaught(messages::kPacketListenerError, std::current_exception());
            }
        }
        st.shown = outer;
        st.dropShown(shown);
        done += std::size_t(run.next);
        if (shown.ended) break;
    }
    return done;
}

}  // namespace

void receiveLoop(std::shared_ptr<State> state, std::uint64_t generation,
                 std::vector<std::thread> previous, std::shared_ptr<std::atomic<bool>> done) {
    engine::profile::nameThread("socket receive");
    for (auto& t : previous)
        if (t.joinable()) t.join();
    State& st = *state;
    std::vector<std::uint8_t> chunk(kChunk);
    std::vector<detail::QueuedBody> bodies;
    detail::BodyWriter writer;
    std::shared_ptr<Connection> last;
    while (running(st, generation)) {
        try {
            auto conn = st.current();
            if (!conn || !conn->connected()) {
                if (conn) reportClosedMidBody(st, *conn);
                pause();
                continue;
            }
            last = conn;
            if (!pass(st, *conn, chunk, bodies, writer)) break;
        } catch (...) {
            receiveError(messages::errorText(std::current_exception()));
        }
    }
    if (last) reportClosedMidBody(st, *last);
    done->store(true);
}

void SocketNative::startReceive() {
    if (thread_.joinable()) {
        if (!threadDone_->load()) return;
        // That loop has ended by itself (a broken stream): a new one may read.
        retired_.push_back(std::move(thread_));
    }
    state_->isReceive = true;
    std::uint64_t generation = ++state_->loopGeneration;
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::vector<std::thread> previous = std::move(retired_);
    retired_.clear();
    thread_ = std::thread(receiveLoop, state_, generation, std::move(previous), done);
    threadDone_ = std::move(done);
}

void SocketNative::stopReceive() {
    state_->isReceive = false;
    if (thread_.joinable()) retired_.push_back(std::move(thread_));
    threadDone_.reset();
}

void SocketNative::checkIsConnect() {
    std::int32_t elapsed = tickDiff(now(), state_->receivePackTime);
    if (elapsed <= closeTimeOut) return;
    engine::messageLog::plain(
        messages::format(messages::kSilence, std::to_string(closeTimeOut / 1000)));
    close();
}

void SocketNative::handlerRecivePack() {
    State& st = *state_;
    // Called from a listener that is being shown a run: that run ends here.
    st.settleRun();
    // Read before it is exchanged: most calls find it clear, and a plain read leaves the line
    // shared with the connect thread instead of taking it over.
    if (st.isSuccessCallBack.load(std::memory_order_relaxed) &&
        st.isSuccessCallBack.exchange(false)) {
        st.receivePackTime = now();
        callBackSocketStatus(SocketStatus::Success);
        // The receive state starts afresh: the loop resets it when it meets the new connection.
        startReceive();
    }
    if (isConnect()) checkIsConnect();

    // The batch leaves the shared queue under one lock, not one per packet: the receive thread
    // appends under the same lock, and taking it for every packet made the two threads wait on
    // each other. Packets a pump called from a listener took stay first in line (st.taken).
    const std::size_t limit = maxBachNum > 0 ? std::size_t(maxBachNum) : 0;
    std::size_t n = 0;
    bool madeRoom = false;
    engine::profile::Zone zone("socket batch");
    // An empty queue is seen without the lock: a pump called in a loop would otherwise take
    // it from the receive thread on every call.
    if (limit > st.taken.size() && st.queuedBytes.load(std::memory_order_relaxed) > 0) {
        std::lock_guard lock(locker());
        n = std::min(limit, st.taken.size() + st.receiveQueue.size());
        std::size_t cost = 0;
        for (std::size_t more = n - st.taken.size(); more > 0; --more) {
            cost += queueCost(st.receiveQueue.front());
            st.taken.push_back(std::move(st.receiveQueue.front()));
            st.receiveQueue.pop_front();
        }
        madeRoom = st.takeQueued(cost);
    } else {
        n = std::min(limit, st.taken.size());
    }
    // The receive thread may read on while the listeners run.
    if (madeRoom) st.queueRoom.notify_all();
    // Held here while it runs, so a listener may replace or clear itself; copied again only when
    // that has happened, not for every packet.
    std::shared_ptr<const PackListeners> listener = recivePackListener_;
    zone.setCount(std::int64_t(n));
    std::size_t i = listener && listener->run ? showRuns(st, listener->run, n) : 0;
    for (; i < n; ++i) {
        try {
            detail::QueuedBody packet = takeOldest(st);
            if (listener != recivePackListener_) listener = recivePackListener_;
            if (!listener) continue;
            if (listener->run) {
                const auto body = packet.view();
                const engine::lua::BytesRun::Item item{body.data(), std::int32_t(body.size())};
                engine::lua::BytesRun one{&item, 1, 0};
                listener->run(one);
            } else if (listener->view) {
                listener->view(packet.view());
            } else if (listener->owned) {
                listener->owned(packet.take());
            }
        } catch (...) {
            messages::logCaught(messages::kPacketListenerError, std::current_exception());
        }
    }
}

}  // namespace Korvane::socket
