// The debug adapter's own contract, over its real port: requests answered between frames, a
// stop that ends when the window goes (the idle function says so) and takes the run with it,
// and the package's files as the editor's paths.
#include "src/devtools/debug_adapter.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "engine/core/clock.h"
#include "engine/lua/state.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Plays the editor's side of the debug protocol: JSON bodies, each behind a Content-Length header,
// over one socket that stays open as long as the object lives.
struct Client {
    int fd = -1;
    std::string buffer;
    int seq = 1;
    explicit Client(int port) {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(std::uint16_t(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The connection succeeds before the engine has run a frame, because the system queues it
        // on the listening port. A constructor cannot use ASSERT_EQ, which returns from the
        // function.
        EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    }
    ~Client() { ::close(fd); }
    // Only sends. The adapter answers between frames, so the engine must run before next can find
    // a reply.
    void request(const std::string& command, json args = json::object()) {
        std::string body =
            json{{"seq", seq++}, {"type", "request"}, {"command", command}, {"arguments", args}}
                .dump();
        std::string frame = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
        ASSERT_EQ(::send(fd, frame.data(), frame.size(), 0), ssize_t(frame.size()));
    }
    // The next message, waiting at most timeoutMs for it.
    std::optional<json> next(int timeoutMs) {
        // TCP may split a message or join several, so bytes beyond the current message stay in
        // buffer for the next call. With "Content-Length: 17" the header ends at 18, the body
        // starts at 22, and 39 bytes must have arrived before it is parsed.
        for (;;) {
            auto end = buffer.find("\r\n\r\n");
            if (end != std::string::npos) {
                std::size_t n = std::stoul(buffer.substr(buffer.find(':') + 1));
                if (buffer.size() >= end + 4 + n) {
                    json m = json::parse(buffer.substr(end + 4, n));
                    buffer.erase(0, end + 4 + n);
                    return m;
                }
            }
            pollfd p{fd, POLLIN, 0};
            // A timeout, an error and a closed connection all give nullopt, which is what ends the
            // tests' reading loops.
            if (::poll(&p, 1, timeoutMs) <= 0) return std::nullopt;
            char chunk[4096];
            ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
            if (got <= 0) return std::nullopt;
            buffer.append(chunk, std::size_t(got));
        }
    }
};

TEST(DebugAdapter, ClosingTheWindowWhileStoppedEndsTheRun) {
    engine::ManualClock clock;
    engine::Engine e(&clock);
    // Port 0 lets the system pick a free port; adapter.port() then tells which one.
    Ambrel::devtools::DebugAdapter adapter(e, {.port = 0, .package = {}});
    int idle = 0;
    // Called while the script is stopped. The first two calls return true and keep the stop going;
    // the third returns false.
    adapter.setIdle([&] { return ++idle < 3; });  // the window closes on the third look
    engine::lua::State state;

    Client c(adapter.port());
    // All three requests are sent before the first frame and wait in the socket. configurationDone
    // goes last, so its reply shows that the breakpoint request has been handled.
    c.request("initialize");
    c.request("setBreakpoints", {{"source", {{"path", "game/t.lua"}}},
                                 {"breakpoints", json::array({{{"line", 2}}})}});
    c.request("configurationDone");
    bool configured = false;
    // The limit of 500 frames makes a missing reply fail the test instead of hanging it.
    for (int frame = 0; frame < 500 && !configured; ++frame) {
        clock.step(0.02);
        e.runFrame();
        // Reads everything that has arrived, since other replies and events come mixed in. A
        // message without a command yields null here and does not match.
        while (auto m = c.next(2))
            configured = configured || (*m)["command"] == "configurationDone";
    }
    ASSERT_TRUE(configured);

    state.doString("local a = 1\nlocal b = 2\n", "@game/t.lua");
    EXPECT_EQ(idle, 3);
    EXPECT_TRUE(e.quitting());
    EXPECT_EQ(lua_gethook(state.L()), nullptr);  // the breakpoints went with the run
    // The stopped event was sent during doString and has been waiting in the socket since then.
    bool stopped = false;
    while (auto m = c.next(50)) stopped = stopped || (*m)["event"] == "stopped";
    EXPECT_TRUE(stopped);
}

TEST(DebugAdapter, EditorPathsAreThePackagesFiles) {
    fs::path package = fs::temp_directory_path() / "ambrel-debug-adapter-test";
    // The folder's name is fixed, so files left by an interrupted run have to go first.
    fs::remove_all(package);
    fs::create_directories(package / "assets/lua/game");
    fs::create_directories(package / "assets/gamelua");
    std::ofstream(package / "assets/lua/game/ui.lua") << "return {}\n";
    std::ofstream(package / "assets/gamelua/Game.lua") << "return {}\n";
    engine::Engine e;
    Ambrel::devtools::DebugAdapter adapter(e, {.port = 0, .package = package});
    struct Case {
        std::string chunk;
        fs::path path;  // empty: none of the package's files
    };
    for (const Case& c : std::vector<Case>{
             {"game/ui.lua", package / "assets/lua/game/ui.lua"},
             {"Game.lua", package / "assets/gamelua/Game.lua"},
             {"game/missing.lua", {}},
         }) {
        std::string path = adapter.pathOf(c.chunk);
        // A chunk with no file in the package comes back unchanged. Game.lua is found under
        // assets/gamelua, so both script folders are searched.
        EXPECT_EQ(path, c.path.empty() ? c.chunk : c.path.string());
        if (!c.path.empty()) {
            EXPECT_EQ(adapter.chunkOf(c.path.string()), c.chunk);
        }
    }
    // A path outside the package's folders stays as it is.
    EXPECT_EQ(adapter.chunkOf("/elsewhere/x.lua"), "/elsewhere/x.lua");
    fs::remove_all(package);
}

}  // namespace
