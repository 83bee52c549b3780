#pragma once
// Runs the Python game-server emulator for one test. The server listens on loopback with a port
// the OS picks, and goes away with this object, with the test process (its standard input
// closes), or after its own lifetime, whichever comes first.
#ifdef _WIN32
// winsock2.h first: windows.h would bring the old winsock.h.
#include <winsock2.h>

#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/net/loopback.h"

#ifndef _WIN32
extern char** environ;
#endif

namespace net_test {

#ifdef _WIN32
// On Windows the server is the host's Python too: under Wine a Windows program starts a host
// program like one of its own, but gets neither its standard streams nor a handle to wait on.
// So the server reports to, and lives as long as, a loopback connection to this object, which
// the system closes with the test process however that ends.
class PeerProcess {
  public:
    explicit PeerProcess(std::vector<std::string> extraArgs = {}, int lifetimeSeconds = 120) {
        int controlPort = 0;
        loopback::Handle listener = loopback::listenOn(1, &controlPort);
        std::string line = quote(AMBREL_NET_PYTHON) + " " + quote(AMBREL_NET_PEER) + " --control " +
                           std::to_string(controlPort) + " --lifetime " +
                           std::to_string(lifetimeSeconds);
        for (auto& a : extraArgs) line += " " + quote(a);
        STARTUPINFOA si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                            nullptr, nullptr, &si, &pi)) {
            loopback::closeSocket(listener);
            throw std::runtime_error("cannot start " + line);
        }
        if (pi.hProcess) CloseHandle(pi.hProcess);
        if (pi.hThread) CloseHandle(pi.hThread);
        control_ = loopback::acceptWithin(listener, 30000);
        loopback::closeSocket(listener);
        if (control_ == loopback::kNone) throw std::runtime_error("the test server did not call");
        while (loopback::readLine(control_, &line, 30000)) {
            if (line.rfind("PORT6 ", 0) == 0)
                port6_ = std::stoi(line.substr(6));
            else if (line.rfind("PORT ", 0) == 0)
                port_ = std::stoi(line.substr(5));
            else if (line.rfind("READY", 0) == 0)
                break;
        }
        if (port_ == 0) {
            loopback::closeSocket(control_);
            throw std::runtime_error("the test server did not start");
        }
    }
    ~PeerProcess() { loopback::closeSocket(control_); }
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    int port() const { return port_; }
    int port6() const { return port6_; }

  private:
    static std::string quote(const std::string& s) { return "\"" + s + "\""; }

    loopback::Handle control_ = loopback::kNone;
    int port_ = 0;
    int port6_ = 0;
};
#else
class PeerProcess {
  public:
    explicit PeerProcess(std::vector<std::string> extraArgs = {}, int lifetimeSeconds = 120) {
        int in[2], out[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe failed");
        std::vector<std::string> args = {AMBREL_NET_PYTHON, AMBREL_NET_PEER, "--lifetime",
                                         std::to_string(lifetimeSeconds)};
        args.insert(args.end(), extraArgs.begin(), extraArgs.end());
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, in[0], 0);
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        int rc = posix_spawn(&pid_, argv[0], &fa, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&fa);
        ::close(in[0]);
        ::close(out[1]);
        stdin_ = in[1];
        if (rc != 0) {
            ::close(out[0]);
            throw std::runtime_error("cannot start " + args[0]);
        }
        FILE* f = fdopen(out[0], "r");
        char line[256];
        while (fgets(line, sizeof line, f)) {
            std::string s(line);
            if (s.rfind("PORT6 ", 0) == 0)
                port6_ = std::stoi(s.substr(6));
            else if (s.rfind("PORT ", 0) == 0)
                port_ = std::stoi(s.substr(5));
            else if (s.rfind("READY", 0) == 0)
                break;
        }
        fclose(f);
        if (port_ == 0) {
            stop();
            throw std::runtime_error("the test server did not start");
        }
    }
    ~PeerProcess() { stop(); }
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    int port() const { return port_; }
    int port6() const { return port6_; }

  private:
    void stop() {
        if (stdin_ >= 0) ::close(stdin_);
        stdin_ = -1;
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status;
            waitpid(pid_, &status, 0);
        }
        pid_ = 0;
    }

    pid_t pid_ = 0;
    int stdin_ = -1;
    int port_ = 0;
    int port6_ = 0;
};
#endif

}  // namespace net_test
