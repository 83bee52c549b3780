// The child processes of a Windows test, started by the host's process service (host_run.py,
// which also says why and what the frames on the connection mean).
#include <winsock2.h>
#include <ws2tcpip.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace testing_support {
namespace {

void startWinsock() {
    static std::once_flag once;
    std::call_once(once, [] {
        WSADATA data;
        if (WSAStartup(MAKEWORD(2, 2), &data) != 0) throw std::runtime_error("WSAStartup failed");
    });
}

SOCKET asSocket(std::uintptr_t s) {
    return static_cast<SOCKET>(s);
}

std::string jsonString(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += char(c);  // UTF-8 passes as it is
        }
    }
    return out + "\"";
}

// Under Wine the host's programs need the host's names of the test's paths (C:\users\... is
// somewhere in the Wine prefix): Wine's own mapping gives them. On Windows itself there is no
// such function, and the paths stay as they are.
std::string hostPath(const std::string& arg) {
    const bool drivePath = arg.size() >= 3 && std::isalpha(static_cast<unsigned char>(arg[0])) &&
                           arg[1] == ':' && (arg[2] == '\\' || arg[2] == '/');
    if (!drivePath) return arg;
    using ToUnix = char*(CDECL*)(const wchar_t*);
    static const auto toUnix = reinterpret_cast<ToUnix>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!toUnix) return arg;
    const auto map = [&](const std::string& windowsName, std::string& out) {
        const int n = MultiByteToWideChar(CP_UTF8, 0, windowsName.data(), int(windowsName.size()),
                                          nullptr, 0);
        std::wstring wide(std::size_t(n), L'\0');
        MultiByteToWideChar(CP_UTF8, 0, windowsName.data(), int(windowsName.size()), wide.data(),
                            n);
        char* unixName = toUnix(wide.c_str());
        if (!unixName) return false;
        out = unixName;
        HeapFree(GetProcessHeap(), 0, unixName);
        return true;
    };
    // Wine maps a name whose folders exist; a tool is often asked to make several levels
    // (make_game.py package ...\app/Raw), so the folders that do not exist yet follow the
    // mapped part as they are.
    std::string head = arg, tail, out;
    while (!map(head, out)) {
        const auto cut = head.find_last_of("/\\");
        if (cut == std::string::npos || cut < 3) return arg;
        tail = "/" + head.substr(cut + 1) + tail;
        head.erase(cut);
    }
    for (auto& c : tail)
        if (c == '\\') c = '/';
    return out + tail;
}

bool readExactly(SOCKET s, char* to, std::size_t n) {
    while (n > 0) {
        int got = recv(s, to, int(n), 0);
        if (got <= 0) return false;
        to += got;
        n -= std::size_t(got);
    }
    return true;
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::filesystem::path& cwd,
                           Options o) {
    const char* port = std::getenv("AMBREL_HOST_RUNNER");
    if (!port || std::atoi(port) <= 0)
        throw std::runtime_error("cannot start " + argv.at(0) +
                                 ": run the test under tests/support/host_run.py, which starts "
                                 "the host's programs for it");
    startWinsock();
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) throw std::runtime_error("socket failed");
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(u_short(std::atoi(port)));
    if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        closesocket(s);
        throw std::runtime_error("cannot reach the host's process service");
    }
    conn_ = std::uintptr_t(s);
    // "PORT:TOKEN": the service starts nothing for a request without the token.
    const char* colon = std::strchr(port, ':');
    std::string request = "{\"token\": " + jsonString(colon ? colon + 1 : "") + ", \"argv\": [";
    for (std::size_t i = 0; i < argv.size(); ++i)
        request += (i ? ", " : "") + jsonString(hostPath(argv[i]));
    const std::u8string dir = cwd.u8string();
    request += "], \"cwd\": " + jsonString(hostPath(std::string(dir.begin(), dir.end()))) +
               ", \"output\": " + (o.readOutput ? "true" : "false") + "}\n";
    // Whatever holdStdin says: the service holds every process's stdin until the connection
    // closes, and no tool the tests run reads the test's own.
    if (send(s, request.data(), int(request.size()), 0) != int(request.size())) {
        stop();
        throw std::runtime_error("cannot reach the host's process service");
    }
}

bool ChildProcess::receive(int timeoutMs) {
    if (ended_) return false;
    SOCKET s = asSocket(conn_);
    if (timeoutMs >= 0) {
        WSAPOLLFD p{s, POLLRDNORM, 0};
        if (WSAPoll(&p, 1, timeoutMs) <= 0) return false;
    }
    unsigned char head[5];
    if (!readExactly(s, reinterpret_cast<char*>(head), sizeof head)) {
        ended_ = true;
        return false;
    }
    const std::size_t n = (std::size_t(head[1]) << 24) | (std::size_t(head[2]) << 16) |
                          (std::size_t(head[3]) << 8) | head[4];
    std::string payload(n, '\0');
    if (n > 0 && !readExactly(s, payload.data(), n)) {
        ended_ = true;
        return false;
    }
    if (head[0] == 'o') {
        pending_ += payload;
    } else if (head[0] == 'x') {
        status_ = std::atoi(payload.c_str());
        if (status_ < 0) status_ = -1;  // killed by a signal: it did not exit
        ended_ = true;
    } else if (head[0] == 'e') {
        ended_ = true;
        throw std::runtime_error(payload);
    }
    return true;
}

std::string ChildProcess::readLine(int timeoutMs) {
    std::size_t end;
    while ((end = pending_.find('\n')) == std::string::npos) {
        if (!receive(timeoutMs)) {
            std::string rest;
            rest.swap(pending_);
            return rest;
        }
    }
    std::string line = pending_.substr(0, end);
    pending_.erase(0, end + 1);
    return line;
}

int ChildProcess::wait() {
    while (receive(-1)) {
    }
    return status_;
}

void ChildProcess::stop() {
    if (conn_ != ~std::uintptr_t(0)) closesocket(asSocket(conn_));
    conn_ = ~std::uintptr_t(0);
}

bool runningUnderWine() {
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

int refusedPort() {
    startWinsock();
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    int len = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    closesocket(s);
    return ntohs(a.sin_port);
}

}  // namespace testing_support
