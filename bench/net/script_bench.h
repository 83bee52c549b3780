#pragma once
// Shared by the script-side network benchmarks: a Lua state with the network classes, peers run
// as child processes that time their own loops, a loopback server that floods one client, and
// the record of every side's time per item so the run ends with the ratios.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/lua/state.h"

extern char** environ;

namespace net_script_bench {

// Seconds per item of each side, by name, for the closing ratios.
inline std::map<std::string, double>& results() {
    static std::map<std::string, double> r;
    return r;
}
inline void record(const std::string& name, double seconds, double items) {
    auto& best = results()[name];
    double perItem = seconds / items;
    if (best == 0 || perItem < best) best = perItem;  // the fastest run of each side
}

// Ratios of our time to the peer's, one per pair of runs taken back to back: noise on a shared
// machine comes in spells of seconds, and a pair sees the same spell on both sides.
inline std::map<std::string, std::vector<double>>& pairedRatios() {
    static std::map<std::string, std::vector<double>> r;
    return r;
}

// The state the script side runs in: the network classes bound, `code` run once.
engine::lua::State& scriptState();

// Runs a program and returns what it printed; throws when it cannot start or fails.
inline std::string runChild(const std::vector<std::string>& args) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    std::vector<char*> argv;
    std::vector<std::string> copy = args;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    ::close(out[1]);
    if (rc != 0) {
        ::close(out[0]);
        throw std::runtime_error("cannot start " + args[0]);
    }
    std::string text;
    char buf[4096];
    long n;
    while ((n = ::read(out[0], buf, sizeof buf)) > 0) text.append(buf, std::size_t(n));
    ::close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(args[0] + " failed: " + text);
    return text;
}

// Accepts one client on loopback and writes it `frames` frames of a `body`-byte body, then
// waits for the client to go. Gives up on its own when no client comes within a minute.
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

}  // namespace net_script_bench
