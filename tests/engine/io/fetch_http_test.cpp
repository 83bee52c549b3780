// Fetches over HTTP(S) from Python's http.server, driven by the frame loop on a stepped clock.
#include <gmock/gmock.h>

#include "engine/io/digest.h"
#include "tests/engine/io/fetch_fixture.h"
#include "tests/engine/io/io_fixture.h"

using engine::IoErrorKind;
using io_test::HttpServer;
using io_test::servedFiles;

// Runs engine::fetch against a local HTTP server and checks bodies, error texts, redirects,
// timeouts, cancellation and certificates. A test awaits the fetch in a task on a host component
// and then steps frames, through fetchNow or a loop of its own, until the result is in. Timeouts
// count engine time, which moves by a chosen dt per frame, while the server runs in real time, so
// a large dt makes a limit of seconds pass quickly. Connections left open are seen from the
// server's side, through its /held path.
class FetchHttp : public io_test::FetchTest {
  protected:
    // As a member of the derived class it is built after the fixture's engine and destroyed before
    // it.
    HttpServer server{{"--root", servedFiles().path().string()}};

    // Asking is itself a fetch and so steps the engine. The asking request is not counted, since
    // tests expect 0 from it. A failed fetch gives no number, and std::stoi then throws, which
    // fails the test.
    int heldConnections() { return std::stoi(fetchNow(server.url("/held")).text()); }
    // The server sees a closed connection within its next poll; ask until it agrees.
    int heldConnectionsSettled(int want) {
        int held = heldConnections();
        for (int i = 0; i < 200 && held != want; ++i) held = heldConnections();
        // After 201 askings the last count is returned as it is, so the caller's comparison shows
        // the number that would not settle.
        return held;
    }
};

TEST_F(FetchHttp, BodiesArriveWhileTheLoopKeepsRunning) {
    auto small = fetchNow(server.url("/body.txt"));
    ASSERT_TRUE(small.ok()) << small.error;
    EXPECT_EQ(small.httpStatus, 200);
    EXPECT_EQ(small.text(), "hello from http.server\n");

    // Three at once, one of them large: each task gets its own body.
    std::vector<std::optional<engine::FetchResult>> got(3);
    const std::string paths[] = {"/big.bin", "/body.txt", "/big.bin"};
    // The captures live in this lambda object, not in the coroutine's frame, so `one`, `got` and
    // `paths` must outlive the tasks. The index is a parameter and is copied into each frame.
    auto one = [&](int i) -> engine::Task {
        got[i] = co_await engine::fetch(server.url(paths[i]));
    };
    for (int i = 0; i < 3; ++i) host.startTask(one(i));
    int frames = 0;
    // At 0.001 s a frame the cap of 5000 frames lets at most 5 s of game time pass.
    while ((!got[0] || !got[1] || !got[2]) && frames < 5000) {
        engine::waitForNetwork(0.02);
        engine.step(0.001);
        ++frames;
    }
    ASSERT_TRUE(got[0] && got[1] && got[2]);
    // More than one frame shows that the transfers did not block the loop inside a single step.
    EXPECT_GT(frames, 1);
    // Digests keep a mismatch in 8 MiB of data from being printed byte by byte.
    const auto want = engine::md5File(servedFiles() / "big.bin");
    EXPECT_EQ(engine::md5(got[0]->bytes), want);
    EXPECT_EQ(engine::md5(got[2]->bytes), want);
    EXPECT_EQ(got[1]->text(), "hello from http.server\n");
}

TEST_F(FetchHttp, ErrorStatusesAndDeadPortsAreTold) {
    struct Case {
        std::string url;
        IoErrorKind kind;
        std::string says;
    } cases[] = {
        {server.url("/status/404"), IoErrorKind::HttpStatus, "HTTP 404 Not Found"},
        {server.url("/status/500"), IoErrorKind::HttpStatus, "HTTP 500 Internal Server Error"},
        {server.url("/no-such-file.txt"), IoErrorKind::HttpStatus, "HTTP 404"},
        {"http://127.0.0.1:" + std::to_string(io_test::refusedPort()) + "/",
         IoErrorKind::ConnectFailed, "Connection refused"},
    };
    for (auto& c : cases) {
        auto r = fetchNow(c.url);
        EXPECT_EQ(r.errorKind, c.kind) << c.url << ": " << r.error;
        EXPECT_NE(r.error.find(c.says), std::string::npos) << r.error;
        EXPECT_NE(r.error.find(c.url), std::string::npos) << r.error;
    }
    // A failed result still carries the status the server sent.
    EXPECT_EQ(fetchNow(server.url("/status/404")).httpStatus, 404);
}

TEST_F(FetchHttp, RedirectsStayOnHttpAndHttps) {
    auto same = fetchNow(server.url("/redirect?to=/body.txt"));
    EXPECT_TRUE(same.ok()) << same.error;
    EXPECT_EQ(same.text(), "hello from http.server\n");
    // A server must not be able to send the client to a local file or another protocol.
    for (const std::string& to : std::vector<std::string>{"file:///etc/passwd", "ftp://127.0.0.1/x",
                                                          "gopher://127.0.0.1/"}) {
        auto r = fetchNow(server.url("/redirect?to=" + to));
        EXPECT_EQ(r.errorKind, IoErrorKind::BadUrl) << to << ": " << r.error;
        EXPECT_NE(r.error.find("after a redirect"), std::string::npos) << r.error;
        EXPECT_TRUE(r.bytes.empty());
    }
}

TEST_F(FetchHttp, AStalledServerTimesOutOnTheEngineClock) {
    engine::FetchOptions o;
    o.connectTimeout = 60;  // the connection itself comes at once
    o.stallTimeout = 3;
    for (const char* path : {"/stall", "/stall-body"}) {
        const double start = engine.time().time;
        // The 3 s limit takes 12 frames of 0.25 s, and the upper bound of 5 s below leaves 8 more.
        // The cap of 400 frames is 100 s of game time.
        auto r = fetchNow(server.url(path), o, 0.25, 400);
        EXPECT_EQ(r.errorKind, IoErrorKind::TimedOut) << path << ": " << r.error;
        EXPECT_NE(r.error.find("no data for 3 s"), std::string::npos) << r.error;
        const double waited = engine.time().time - start;
        EXPECT_GE(waited, 3.0);
        EXPECT_LT(waited, 5.0);
    }
    EXPECT_EQ(heldConnectionsSettled(0), 0);  // timed-out requests close their connections
}

TEST_F(FetchHttp, ATricklingServerFailsTheLowSpeedLimitOrTheDeadline) {
    // One byte every 50 ms of real time keeps the stall limit quiet; game time runs at 0.5 s a
    // frame, so the limits below pass within a few frames.
    struct Case {
        const char* what;
        // A zero here or in `deadline` leaves that limit off, so each case can fail only by the
        // limit it names.
        std::uint64_t lowSpeedBytes;
        double deadline;
        const char* says;
        double within;
    } cases[] = {
        {"low speed", 100, 0, "fewer than 100 bytes in 2 s", 2},
        {"deadline", 0, 3, "not done within 3 s", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::FetchOptions o;
        // 100 frames of 0.5 s are 50 s of game time, so the stall limit cannot be reached before
        // fetchNow gives up.
        o.stallTimeout = 100;
        o.lowSpeedBytes = c.lowSpeedBytes;
        o.lowSpeedWindow = 2;
        o.deadline = c.deadline;
        const double start = engine.time().time;
        auto r = fetchNow(server.url("/trickle/100000?every=0.05"), o, 0.5, 100);
        EXPECT_EQ(r.errorKind, IoErrorKind::TimedOut) << r.error;
        EXPECT_NE(r.error.find(c.says), std::string::npos) << r.error;
        const double waited = engine.time().time - start;
        EXPECT_GE(waited, c.within);
        EXPECT_LT(waited, c.within + 4);  // the connection and the wake-up take frames too
    }
    // A transfer that keeps the pace is left alone.
    engine::FetchOptions o;
    // The pace is judged over 1 s windows, each 100 frames long at 0.01 s a frame.
    o.lowSpeedBytes = 1000;
    o.lowSpeedWindow = 1;
    auto r = fetchNow(server.url("/bytes/300000"), o, 0.01);
    EXPECT_TRUE(r.ok()) << r.error;
}

TEST_F(FetchHttp, AConnectionThatNeverCompletesTimesOut) {
    // This server stands in for a host that never accepts, so only the connect limit can end the
    // fetch, after 8 frames of 0.25 s.
    HttpServer deaf({"--full-backlog"});
    engine::FetchOptions o;
    o.connectTimeout = 2;
    auto r = fetchNow(deaf.url("/"), o, 0.25, 400);
    EXPECT_EQ(r.errorKind, IoErrorKind::TimedOut) << r.error;
    EXPECT_NE(r.error.find("no connection within 2 s"), std::string::npos) << r.error;
}

TEST_F(FetchHttp, AnAbandonedFetchIsCancelledAndItsConnectionClosed) {
    bool resumed = false;
    auto body = [&]() -> engine::Task {
        auto r = co_await engine::fetch(server.url("/stall"));
        resumed = true;
    };
    // The task gets an object of its own because heldConnections still needs the fixture's host
    // after this one is destroyed.
    auto& doomed = engine.createObject("doomed").addComponent<io_test::Host>();
    doomed.startTask(body());
    // The request must have reached the server first, or the count of 0 after the destroy would
    // prove nothing.
    ASSERT_EQ(heldConnectionsSettled(1), 1);

    doomed.sceneObject().destroy();
    engine.step(0.01);
    EXPECT_EQ(heldConnectionsSettled(0), 0);
    // Extra frames give a task that was wrongly kept alive the chance to resume and set the flag.
    for (int i = 0; i < 5; ++i) engine.step(0.01);
    EXPECT_FALSE(resumed);
    EXPECT_EQ(log.count(engine::LogKind::Exception), 0u);
}

TEST_F(FetchHttp, CertificatesAreVerified) {
    // Both certificates carry the same host names, so a refusal with the other one's file comes
    // from trust and not from a name mismatch.
    io_test::TempDir tls, other;
    io_test::makeSelfSignedCert(tls);
    io_test::makeSelfSignedCert(other);
    HttpServer secure({"--root", servedFiles().path().string(), "--cert", tls / "cert.pem", "--key",
                       tls / "key.pem"});
    const std::string url = io_test::byName(secure.url("/body.txt", "https"));
    engine::FetchOptions wrong;
    wrong.caFile = other / "cert.pem";
    std::vector<engine::FetchOptions> refused{wrong};
    // Default options name no CA file, which leaves the decision to the system's store. That case
    // counts only where the store really refuses.
    if (io_test::systemStoreRefusesUntrusted()) refused.emplace_back();
    for (const auto& o : refused) {
        auto rejected = fetchNow(url, o);
        EXPECT_EQ(rejected.errorKind, IoErrorKind::Tls) << o.caFile << ": " << rejected.error;
        EXPECT_TRUE(rejected.bytes.empty());
    }

    engine::FetchOptions trust;
    trust.caFile = tls / "cert.pem";
    auto accepted = fetchNow(url, trust);
    EXPECT_TRUE(accepted.ok()) << accepted.error;
    EXPECT_EQ(accepted.text(), "hello from http.server\n");
}
