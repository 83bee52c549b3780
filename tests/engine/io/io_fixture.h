#pragma once
// Real peers for the I/O tests: Python's http.server, Python's zipfile, Info-ZIP and cjpeg,
// each started as a child process that cannot outlive the test.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#ifndef AMBREL_IO_TEST_DIR
#error "AMBREL_IO_TEST_DIR names the folder of the test scripts"
#endif

extern char** environ;

namespace io_test {

inline std::string scriptPath(const std::string& name) {
    return std::string(AMBREL_IO_TEST_DIR) + "/" + name;
}

class TempDir {
  public:
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "ambrel-io-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        path_ = tmpl;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};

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

// Runs a command to its end; its exit status.
inline int run(const std::vector<std::string>& argv, const std::string& cwd = {}) {
    const pid_t pid = spawn(argv, cwd, -1, -1);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline void runOrThrow(const std::vector<std::string>& argv, const std::string& cwd = {}) {
    if (run(argv, cwd) != 0) throw std::runtime_error("command failed: " + argv[0]);
}

// The test HTTP server (http_server.py) on 127.0.0.1. It exits when this object goes (killed,
// and its stdin closed), when the test process dies (stdin closed), or after its lifetime.
class HttpServer {
  public:
    explicit HttpServer(std::vector<std::string> args) {
        int in[2], out[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe");
        std::vector<std::string> argv{"python3", scriptPath("http_server.py"), "--lifetime", "300"};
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

// The archives, pictures and tree of make_fixtures.py, made once per test binary.
inline const TempDir& fixtures() {
    static TempDir dir;
    static bool made = [] {
        runOrThrow({"python3", scriptPath("make_fixtures.py"), dir.path().string()});
        // Info-ZIP: .bin files stored, the rest deflated, directories as entries.
        runOrThrow({"zip", "-q", "-r", "-n", ".bin", (dir / "infozip.zip"), "."}, dir / "tree");
        runOrThrow(
            {"cjpeg", "-quality", "95", "-outfile", dir / "loading1.jpg", dir / "picture.ppm"});
        // A simulated Android application package: the assets folder inside a zip file.
        std::filesystem::create_directories(dir.path() / "apk" / "assets" / "lua");
        std::filesystem::copy_file(dir / "loading1.jpg", dir / "apk/assets/loading1.jpg");
        std::ofstream(dir / "apk/assets/files.txt") << "lua/a.lua|1|abc\r\n";
        std::ofstream(dir / "apk/assets/lua/a.lua") << "return 1\n";
        runOrThrow({"zip", "-q", "-r", dir / "app.apk", "."}, dir / "apk");
        return true;
    }();
    (void)made;
    return dir;
}

inline std::vector<std::uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The files the test HTTP server serves, made once per test binary.
inline const TempDir& servedFiles() {
    static TempDir dir;
    static bool made = [] {
        std::ofstream(dir / "body.txt") << "hello from http.server\n";
        std::string big(8 * 1024 * 1024 + 123, '\0');
        std::uint32_t x = 12345;
        for (auto& c : big) {
            x = x * 1664525u + 1013904223u;
            c = char(x >> 24);
        }
        std::ofstream(dir / "big.bin", std::ios::binary) << big;
        return true;
    }();
    (void)made;
    return dir;
}

// A self-signed certificate for 127.0.0.1 (cert.pem, key.pem in `dir`), made with openssl.
inline void makeSelfSignedCert(const TempDir& dir) {
    runOrThrow({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout",
                dir / "key.pem", "-out", dir / "cert.pem", "-days", "2", "-subj", "/CN=127.0.0.1",
                "-addext", "subjectAltName=IP:127.0.0.1"});
}

}  // namespace io_test
