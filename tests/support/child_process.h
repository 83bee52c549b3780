#pragma once
// Programs found on PATH, run as child processes of the test: the tools that make fixtures
// (zip, cjpeg, openssl, Python scripts) and the peers tests talk to. On Windows the host's
// process service starts them (host_run.py, see there why); the tests do not see a difference.
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

namespace testing_support {

// One program run as a child of the test, killed if it still runs when this object goes. Its
// stderr goes nowhere, so tools do not clutter test output; so does its stdout unless asked for.
class ChildProcess {
  public:
    struct Options {
        bool readOutput = false;  // stdout comes to readLine()
        bool holdStdin = false;   // stdin is a pipe that closes when this object goes (a peer
                                  // that watches it ends with the test); otherwise the test's
    };
    ChildProcess(const std::vector<std::string>& argv, const std::filesystem::path& cwd, Options o);
    ~ChildProcess() { stop(); }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The next line of its stdout without the '\n'; what came when it ended or `timeoutMs`
    // passed first.
    std::string readLine(int timeoutMs);
    // Waits for its end: its exit status, -1 when it did not exit by itself.
    int wait();

  private:
    void stop();
#ifdef _WIN32
    std::uintptr_t conn_ = ~std::uintptr_t(0);  // the socket to the process service
    std::string pending_;                       // output received past the last line
    int status_ = -1;
    bool ended_ = false;
    bool receive(int timeoutMs);  // one frame; false when none came in time or the stream ended
#else
    pid_t pid_ = -1;
    int stdin_ = -1;
    int out_ = -1;
    bool waited_ = false;
    int status_ = -1;
#endif
};

#ifdef _WIN32
// Whether this Windows program runs under Wine (its ntdll says so), for the few cases where Wine
// behaves otherwise than Windows (host_process_windows.cpp).
bool runningUnderWine();
#endif

// Runs a command to its end; its exit status, -1 when it did not exit.
inline int run(const std::vector<std::string>& argv, const std::filesystem::path& cwd = {}) {
    return ChildProcess(argv, cwd, {}).wait();
}

inline void runOrThrow(const std::vector<std::string>& argv,
                       const std::filesystem::path& cwd = {}) {
    if (run(argv, cwd) != 0) throw std::runtime_error("command failed: " + argv[0]);
}

#ifndef _WIN32
inline ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                                  const std::filesystem::path& cwd, Options o) {
    int in[2] = {-1, -1}, out[2] = {-1, -1};
    if (o.holdStdin && pipe2(in, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    if (o.readOutput && pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&fa, cwd.c_str());
    if (in[0] >= 0) posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    if (out[1] >= 0)
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    else
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const int rc = posix_spawnp(&pid_, args[0], &fa, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (in[0] >= 0) close(in[0]);
    if (out[1] >= 0) close(out[1]);
    stdin_ = in[1];
    out_ = out[0];
    if (rc != 0) {
        pid_ = -1;
        stop();
        throw std::runtime_error("cannot start " + argv[0]);
    }
}

inline std::string ChildProcess::readLine(int timeoutMs) {
    std::string line;
    pollfd p{out_, POLLIN, 0};
    char c;
    while (out_ >= 0) {
        if (poll(&p, 1, timeoutMs) <= 0 || read(out_, &c, 1) != 1 || c == '\n') break;
        line += c;
    }
    return line;
}

inline int ChildProcess::wait() {
    if (!waited_ && pid_ > 0) {
        int status = 0;
        waitpid(pid_, &status, 0);
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        waited_ = true;
    }
    return status_;
}

inline void ChildProcess::stop() {
    if (stdin_ >= 0) close(stdin_);
    if (out_ >= 0) close(out_);
    stdin_ = out_ = -1;
    if (pid_ > 0 && !waited_) {
        kill(pid_, SIGKILL);
        wait();
    }
}
#endif

}  // namespace testing_support
