#include "src/devtools/debug_channel.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <stdexcept>

#ifndef _WIN32
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace Ambrel::devtools {
#ifdef _WIN32

DebugChannel::DebugChannel(int) {
    throw std::runtime_error("the debug port is not available in Windows builds");
}
DebugChannel::~DebugChannel() = default;
std::optional<nlohmann::json> DebugChannel::take() {
    return std::nullopt;
}
void DebugChannel::waitForMessage(int) {}
void DebugChannel::send(const nlohmann::json&) {}
void DebugChannel::dropClient() {}

#else

namespace {

// A client that sends faster than the game reads is cut off rather than let the queue grow.
constexpr std::size_t kMaxQueued = 4096;

std::string frame(const nlohmann::json& message) {
    std::string body = message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// The body's length from a header block, or nullopt when it names none or a bad one.
std::optional<std::size_t> contentLength(std::string_view headers) {
    constexpr std::string_view name = "content-length:";
    std::size_t at = 0;
    while (at < headers.size()) {
        std::size_t end = headers.find("\r\n", at);
        if (end == std::string_view::npos) end = headers.size();
        std::string_view line = headers.substr(at, end - at);
        at = end + 2;
        if (line.size() < name.size()) continue;
        bool match = true;
        for (std::size_t i = 0; i < name.size() && match; ++i)
            match = char(std::tolower(static_cast<unsigned char>(line[i]))) == name[i];
        if (!match) continue;
        std::string_view value = line.substr(name.size());
        while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
        while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
        std::size_t n = 0;
        auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
        if (ec != std::errc{} || p != value.data() + value.size()) return std::nullopt;
        return n;
    }
    return std::nullopt;
}

}  // namespace

DebugChannel::DebugChannel(int port) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0) throw std::runtime_error(std::string("debug port: ") + strerror(errno));
    int yes = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(std::uint16_t(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);  // editors on this machine only
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listener_, 4) != 0) {
        std::string why = strerror(errno);
        ::close(listener_);
        throw std::runtime_error("debug port " + std::to_string(port) + ": " + why);
    }
    socklen_t len = sizeof addr;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    if (::pipe2(wake_, O_CLOEXEC) != 0) {
        ::close(listener_);
        throw std::runtime_error(std::string("debug port: ") + strerror(errno));
    }
    thread_ = std::thread([this] { run(); });
}

DebugChannel::~DebugChannel() {
    stop_ = true;
    char c = 0;
    (void)!::write(wake_[1], &c, 1);
    if (thread_.joinable()) thread_.join();
    if (client_ >= 0) ::close(client_);
    ::close(listener_);
    ::close(wake_[0]);
    ::close(wake_[1]);
}

std::optional<nlohmann::json> DebugChannel::take() {
    std::lock_guard lock(queueMutex_);
    if (queue_.empty()) return std::nullopt;
    nlohmann::json m = std::move(queue_.front());
    queue_.pop_front();
    return m;
}

void DebugChannel::waitForMessage(int timeoutMs) {
    {
        std::lock_guard lock(queueMutex_);
        if (!queue_.empty()) return;
    }
    // The reader thread pokes nothing here: a short poll of the queue is cheap next to the
    // frame a paused game skips, and keeps one wake-up road.
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(timeoutMs, 5)));
}

void DebugChannel::send(const nlohmann::json& message) {
    std::string bytes = frame(message);
    std::lock_guard lock(sendMutex_);
    int fd = client_.load();
    if (fd < 0) return;
    std::size_t at = 0;
    while (at < bytes.size()) {
        ssize_t n = ::send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // the reader thread notices the broken stream
        at += std::size_t(n);
    }
}

void DebugChannel::dropClient() {
    int fd = client_.load();
    if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
}

void DebugChannel::run() {
    std::string buffer;
    while (!stop_) {
        pollfd fds[3] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}, {client_, POLLIN, 0}};
        int n = ::poll(fds, client_ >= 0 ? 3 : 2, -1);
        if (n < 0 && errno != EINTR) return;
        if (stop_) return;
        // The client's end first: an editor that reconnects at once must find the port free.
        if (client_ >= 0 && (fds[2].revents & (POLLIN | POLLHUP | POLLERR))) {
            if (!readFrom(client_, buffer)) {
                std::lock_guard lock(sendMutex_);
                ::close(client_);
                client_ = -1;
            }
        }
        if (fds[0].revents & POLLIN) {
            int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0 && client_ >= 0) {
                std::string refusal =
                    frame({{"seq", 0},
                           {"type", "event"},
                           {"event", "output"},
                           {"body",
                            {{"category", "important"},
                             {"output", "ambrel: another editor is attached to this game\n"}}}});
                (void)!::send(fd, refusal.data(), refusal.size(), MSG_NOSIGNAL);
                ::close(fd);
            } else if (fd >= 0) {
                buffer.clear();
                {
                    std::lock_guard lock(queueMutex_);
                    queue_.clear();
                }
                client_ = fd;
                ++session_;
            }
        }
    }
}

bool DebugChannel::readFrom(int fd, std::string& buffer) {
    char chunk[65536];
    ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n < 0 && errno == EINTR) return true;
    if (n <= 0) return false;
    buffer.append(chunk, std::size_t(n));
    for (;;) {
        std::size_t end = buffer.find("\r\n\r\n");
        if (end == std::string::npos) return buffer.size() <= kMaxHeader;
        auto length = contentLength(std::string_view(buffer).substr(0, end));
        if (!length || *length > kMaxMessage) return false;
        std::size_t start = end + 4;
        if (buffer.size() - start < *length) return true;
        auto message = nlohmann::json::parse(
            buffer.begin() + long(start), buffer.begin() + long(start + *length), nullptr, false);
        buffer.erase(0, start + *length);
        std::lock_guard lock(queueMutex_);
        if (queue_.size() >= kMaxQueued) return false;
        queue_.push_back(message.is_object() ? std::move(message) : nlohmann::json());
    }
}

#endif

}  // namespace Ambrel::devtools
