#pragma once
// A connection to the test server with its status and packets recorded, and the pump driven
// until something has arrived. Waits are bounded and poll the real network; no test measures
// time by sleeping: the connection's clock is a counter the test moves by hand.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "src/net/socket_native.h"
#include "tests/net/peer_process.h"
#include "tests/support/log_capture.h"

namespace net_test {

using Korvane::socket::Bytes;
using Korvane::socket::SocketNative;

inline Bytes bytes(std::string_view s) {
    return Bytes(s.begin(), s.end());
}
inline Bytes cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
// A command for the test server: its word and its argument.
inline Bytes command(std::string_view word, const Bytes& arg = {}) {
    Bytes c = bytes(word);
    if (!arg.empty()) {
        c.push_back(' ');
        c.insert(c.end(), arg.begin(), arg.end());
    }
    return c;
}

// Polls `done` until it holds or the deadline passes (network events take real time).
inline bool waitFor(const std::function<bool()>& done, double seconds = 10) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The connection's tick count, moved by hand.
struct ManualTicks {
    std::shared_ptr<std::atomic<std::int32_t>> now =
        std::make_shared<std::atomic<std::int32_t>>(1000);
    Korvane::socket::TickSource source() const {
        return [n = now] { return n->load(); };
    }
    void advance(std::int32_t ms) { *now = Korvane::socket::tickAdd(*now, ms); }
    void set(std::int32_t v) { *now = v; }
};

// One recorded client.
struct Client {
    SocketNative socket;
    std::vector<int> statuses;
    std::vector<Bytes> packets;
    std::vector<std::string> order;  // "status:N" and "packet" in delivery order

    explicit Client(const ManualTicks& ticks) {
        socket.setTickSource(ticks.source());
        socket.setStatusListener([this](int s) {
            statuses.push_back(s);
            order.push_back("status:" + std::to_string(s));
        });
        socket.setRecivePackListener([this](Bytes b) {
            packets.push_back(std::move(b));
            order.push_back("packet");
        });
    }

    // Pumps until `done` holds.
    bool pumpUntil(const std::function<bool()>& done, double seconds = 10) {
        return waitFor(
            [&] {
                socket.handlerRecivePack();
                return done();
            },
            seconds);
    }
    // Connects and pumps until Success has been reported.
    bool open(int port, const std::string& host = "127.0.0.1") {
        std::size_t before = statuses.size();
        socket.connect(host, port);
        return pumpUntil([&] { return statuses.size() > before && statuses.back() == 1; });
    }
    void sendCommand(std::string_view word, const Bytes& arg = {}) {
        Bytes c = command(word, arg);
        socket.send(c);
    }
    // Waits until `n` packets are queued, without delivering them.
    bool waitQueued(std::size_t n, double seconds = 10) {
        return waitFor([&] { return socket.queuedPackets() >= n; }, seconds);
    }
};

class NetTest : public ::testing::Test {
  protected:
    testing_support::LogCapture log;
    ManualTicks ticks;

    std::size_t countLog(const std::string& text) const {
        std::size_t n = 0;
        for (auto& e : log.entries())
            if (e.text == text) ++n;
        return n;
    }
    std::size_t countLogPrefix(const std::string& prefix) const {
        std::size_t n = 0;
        for (auto& e : log.entries())
            if (e.text.rfind(prefix, 0) == 0) ++n;
        return n;
    }
};

}  // namespace net_test
