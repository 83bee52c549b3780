#pragma once
// The test HTTP server (Python's http.server behind http_server.py) as a child process that
// cannot outlive the test, and a loopback port where nobody listens.
#ifndef _WIN32
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <memory>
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
        std::vector<std::string> argv{
            "python3", std::string(AMBREL_IO_TEST_DIR) + "/http_server.py", "--lifetime", "300"};
        argv.insert(argv.end(), args.begin(), args.end());
        process_ =
            std::make_unique<ChildProcess>(argv, std::string(), ChildProcess::Options{true, true});
        port_ = std::atoi(process_->readLine(20000).c_str());
        if (port_ <= 0) {
            process_.reset();
            throw std::runtime_error("the test HTTP server did not start");
        }
    }
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    int port() const { return port_; }
    std::string url(const std::string& path, const std::string& scheme = "http") const {
        return scheme + "://127.0.0.1:" + std::to_string(port_) + path;
    }

  private:
    std::unique_ptr<ChildProcess> process_;
    int port_ = 0;
};

// A port on 127.0.0.1 with nobody listening: bound, then closed.
#ifdef _WIN32
int refusedPort();  // host_process_windows.cpp
#else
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
#endif

}  // namespace testing_support
