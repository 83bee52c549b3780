#pragma once
// The debug adapter's wire: a TCP port on 127.0.0.1 only, one editor at a time, messages framed
// by a "Content-Length: N" header and a blank line, each a JSON object.
//
// A thread of its own accepts and reads, so that an editor is heard while the game's frame runs
// or stands at a breakpoint; what it reads waits in a queue for the main thread. A second editor
// gets one output event saying the port is taken and is closed. A client whose framing is broken
// (no length, a length over kMaxMessage, a header line that never ends) is closed; a message
// that is not a JSON object is handed on as a null, so the adapter can answer it. POSIX only
// for now: a Windows build refuses --debug with a message.
#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

namespace Ambrel::devtools {

class DebugChannel {
  public:
    static constexpr std::size_t kMaxMessage = 16 * 1024 * 1024;
    static constexpr std::size_t kMaxHeader = 8 * 1024;

    // Listens on 127.0.0.1:port (0: one the system picks); throws std::runtime_error when the
    // port cannot be had.
    explicit DebugChannel(int port);
    ~DebugChannel();
    DebugChannel(const DebugChannel&) = delete;
    DebugChannel& operator=(const DebugChannel&) = delete;

    int port() const { return port_; }
    bool connected() const { return client_.load() >= 0; }
    // Incremented for every client that connects: the adapter sees a new session start.
    std::uint64_t session() const { return session_.load(); }

    // The next message of the current client, if one waits; null for one that is not a JSON
    // object.
    std::optional<nlohmann::json> take();
    // Blocks until a message waits, the client goes or timeoutMs pass.
    void waitForMessage(int timeoutMs);
    // Any thread. Dropped when no client is connected.
    void send(const nlohmann::json& message);
    // Closes the current client (the port stays open).
    void dropClient();

  private:
    void run();
    void serve(int fd);
    bool readFrom(int fd, std::string& buffer);

    int listener_ = -1;
    int port_ = 0;
    int wake_[2] = {-1, -1};
    std::atomic<int> client_{-1};
    std::atomic<std::uint64_t> session_{0};
    std::atomic<bool> stop_{false};
    std::mutex sendMutex_;
    std::mutex queueMutex_;
    std::deque<nlohmann::json> queue_;
    std::thread thread_;
};

}  // namespace Ambrel::devtools
