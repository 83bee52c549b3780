#pragma once
// The peer of the receive benchmarks: accepts one client on loopback and writes it `frames`
// frames of a `body`-byte body (2-byte little-endian length, then the body), then waits for the
// client to go. Gives up on its own when no client comes within a minute.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <stdexcept>
#include <thread>
#include <vector>

namespace bench_support {

class FloodServer {
  public:
    FloodServer(std::size_t frames, std::size_t body) {
        listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (bind(listen_, reinterpret_cast<sockaddr*>(&a), len) != 0 || listen(listen_, 4) != 0 ||
            getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            throw std::runtime_error("cannot listen");
        port_ = ntohs(a.sin_port);
        timeval tv{60, 0};
        setsockopt(listen_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        stream_.resize(frames * (2 + body));
        for (std::size_t i = 0; i < frames; ++i) {
            std::uint8_t* f = stream_.data() + i * (2 + body);
            f[0] = std::uint8_t(body);
            f[1] = std::uint8_t(body >> 8);
            for (std::size_t j = 0; j < body; ++j) f[2 + j] = std::uint8_t(i + j);
        }
        thread_ = std::thread([this] {
            int c = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) return;
            std::size_t sent = 0;
            while (sent < stream_.size()) {
                long r = ::send(c, stream_.data() + sent, stream_.size() - sent, MSG_NOSIGNAL);
                if (r <= 0) break;
                sent += std::size_t(r);
            }
            timeval wait{60, 0};
            setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
            char b;
            while (::recv(c, &b, 1, 0) > 0) {
            }
            ::close(c);
        });
    }
    ~FloodServer() {
        ::shutdown(listen_, SHUT_RDWR);
        if (thread_.joinable()) thread_.join();
        ::close(listen_);
    }
    FloodServer(const FloodServer&) = delete;
    FloodServer& operator=(const FloodServer&) = delete;
    int port() const { return port_; }

  private:
    int listen_ = -1, port_ = 0;
    std::vector<std::uint8_t> stream_;
    std::thread thread_;
};

}  // namespace bench_support
