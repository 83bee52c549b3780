#pragma once
// The test HTTP server (Python's http.server behind http_server.py) as a child process that
// cannot outlive the test, and a loopback port where nobody listens.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

#ifndef AMBREL_IO_TEST_DIR
#error "AMBREL_IO_TEST_DIR names the folder of http_server.py"
#endif

namespace testing_support {

// The test HTTP server (http_server.py) on 127.0.0.1. It exits when this object goes (killed,
// and its stdin closed), when the test process dies (stdin closed), or after its lifetime.
class HttpServer {
  public:
    explicit HttpServer(std::vector<std::string> args) {
        int in[2], out[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe");
        std::vector<std::string> argv{
            "python3", std::string(AMBREL_IO_TEST_DIR) + "/http_server.py", "--lifetime", "300"};
        argv.insert(argv.end(), args.begin(), args.end());
        pid_ = spawn(argv, {}, in[0], out[1]);
        close(in[0]);
        close(out[1]);
        stdin_ = in[1];
        std::string line;
        pollfd p{out[0], POLLIN, 0};
        char c;
        while (line.find('\n') == std::string::npos) {
            if (poll(&p, 1, 20000) <= 0 || read(out[0], &c, 1) != 1) break;
            line += c;
        }
        close(out[0]);
        port_ = std::atoi(line.c_str());
        if (port_ <= 0) {
            stop();
            throw std::runtime_error("the test HTTP server did not start");
        }
    }
    ~HttpServer() { stop(); }
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    int port() const { return port_; }
    std::string url(const std::string& path, const std::string& scheme = "http") const {
        return scheme + "://127.0.0.1:" + std::to_string(port_) + path;
    }

  private:
    void stop() {
        if (stdin_ >= 0) close(stdin_);
        stdin_ = -1;
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
    }
    pid_t pid_ = -1;
    int stdin_ = -1;
    int port_ = 0;
};

// A port on 127.0.0.1 with nobody listening: bound, then closed.
inline int refusedPort() {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    close(s);
    return ntohs(a.sin_port);
}

}  // namespace testing_support
