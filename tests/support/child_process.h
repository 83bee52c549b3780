#pragma once
// Programs found on PATH, run as child processes of the test: the tools that make fixtures
// (zip, cjpeg, openssl, Python scripts) and the peers tests talk to.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace testing_support {

// Starts `argv` in `cwd` (the test's own when empty). A descriptor of -1 leaves stdin as it is
// and sends stdout to /dev/null; stderr always goes there, so tools do not clutter test output.
inline pid_t spawn(const std::vector<std::string>& argv, const std::string& cwd, int stdinFd,
                   int stdoutFd) {
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&fa, cwd.c_str());
    if (stdinFd >= 0) posix_spawn_file_actions_adddup2(&fa, stdinFd, 0);
    if (stdoutFd >= 0)
        posix_spawn_file_actions_adddup2(&fa, stdoutFd, 1);
    else
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) throw std::runtime_error("cannot start " + argv[0]);
    return pid;
}

// Runs a command to its end; its exit status, -1 when it did not exit.
inline int run(const std::vector<std::string>& argv, const std::string& cwd = {}) {
    const pid_t pid = spawn(argv, cwd, -1, -1);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline void runOrThrow(const std::vector<std::string>& argv, const std::string& cwd = {}) {
    if (run(argv, cwd) != 0) throw std::runtime_error("command failed: " + argv[0]);
}

}  // namespace testing_support
