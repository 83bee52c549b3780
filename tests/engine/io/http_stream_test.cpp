// The blocking HTTP(S) request against Python's http.server.
#include <gmock/gmock.h>

#include "engine/core/clock.h"
#include "engine/io/digest.h"
#include "engine/io/error.h"
#include "engine/io/http_stream.h"
#include "tests/engine/io/io_fixture.h"

using engine::HttpStream;
using engine::IoErrorKind;
using io_test::HttpServer;
using io_test::servedFiles;

namespace {

// A clock for a caller that blocks: every reading moves it on by one second, so time-outs
// come due after a known number of polls instead of after real seconds.
class TickingClock final : public engine::Clock {
  public:
    // The first reading gives 1, the next 2. A limit of 5 s is thus used up within a handful of
    // readings, whoever makes them.
    double now() const override { return t_ += 1; }
    bool manual() const override { return true; }

  private:
    // Mutable because now() is const in the interface but has to move the time on.
    mutable double t_ = 0;
};

// Reads until read() returns 0, which marks the end of the body. That final 0 is not added to the
// sizes.
std::string readAll1024(HttpStream& s, std::vector<std::size_t>* sizes = nullptr) {
    std::string out;
    char buf[1024];
    while (std::size_t n = s.read(std::span<char>(buf))) {
        if (sizes) sizes->push_back(n);
        // Only the first n bytes are new, as a read may fill less than the buffer.
        out.append(buf, n);
    }
    return out;
}

// The constructor makes the request and throws when it fails. Success is turned into kind None
// with the text "opened", so that one table can hold both outcomes.
engine::IoError openError(const std::string& url, const engine::HttpOptions& o = {}) {
    try {
        HttpStream s(url, o);
    } catch (const engine::IoError& e) {
        return e;
    }
    return engine::IoError(IoErrorKind::None, "opened");
}

}  // namespace

class HttpStreamTest : public ::testing::Test {
  protected:
    HttpServer server{{"--root", servedFiles().path().string()}};
};

TEST_F(HttpStreamTest, StreamsTheBodyInTheCallersChunksWithItsLength) {
    HttpStream s(server.url("/big.bin"));
    EXPECT_EQ(s.status(), 200);
    const auto size = std::filesystem::file_size(servedFiles() / "big.bin");
    // The length is known before any of the body is read: 8 * 1024 * 1024 + 123 = 8388731 bytes.
    EXPECT_EQ(s.contentLength(), std::optional<std::int64_t>(size));
    std::vector<std::size_t> sizes;
    const std::string body = readAll1024(s, &sizes);
    EXPECT_EQ(engine::md5(std::string_view(body)), engine::md5File(servedFiles() / "big.bin"));
    // A read never hands over more than the caller's buffer holds, so this body takes at least
    // 8193 reads.
    EXPECT_THAT(sizes, testing::Each(testing::Le(1024u)));
    EXPECT_EQ(s.read(std::span<char>()), 0u);

    HttpStream small(server.url("/body.txt"));
    EXPECT_EQ(small.contentLength(), std::optional<std::int64_t>(23));
    EXPECT_EQ(readAll1024(small), "hello from http.server\n");
}

TEST_F(HttpStreamTest, AnUnsizedBodyHasNoLength) {
    HttpStream s(server.url("/unsized"));
    // A missing length is nullopt and not 0, which would claim an empty body.
    EXPECT_EQ(s.contentLength(), std::nullopt);
    const std::string body = readAll1024(s);
    // The whole size shows that the end is found without a length to count down from.
    EXPECT_EQ(body.size(), 1600u);
    EXPECT_TRUE(body.starts_with("no length given\n"));
}

TEST_F(HttpStreamTest, ClosingEarlyEndsTheTransfer) {
    HttpStream s(server.url("/big.bin"));
    char buf[1024];
    EXPECT_EQ(s.read(std::span<char>(buf)), 1024u);
    s.close();
    // After close() a read reports the end and does not throw, although most of the 8 MiB is
    // unread. A 0 alone therefore doesn't prove that a body is complete.
    EXPECT_EQ(s.read(std::span<char>(buf)), 0u);
}

TEST_F(HttpStreamTest, FailuresAreThrownWithTheirKind) {
    struct Case {
        std::string url;
        IoErrorKind kind;
        std::string says;
    } cases[] = {
        {server.url("/status/404"), IoErrorKind::HttpStatus, "HTTP 404 Not Found"},
        {server.url("/status/500"), IoErrorKind::HttpStatus, "HTTP 500"},
        {server.url("/status/204"), IoErrorKind::None, "opened"},
        {"http://127.0.0.1:" + std::to_string(io_test::refusedPort()) + "/x",
         IoErrorKind::ConnectFailed, "Connection refused"},
        // Other schemes fail at once, and also when a redirect leads to them.
        {"file:///etc/passwd", IoErrorKind::BadUrl, "only http and https"},
        {"ftp://127.0.0.1/x", IoErrorKind::BadUrl, "only http and https"},
        {"/etc/passwd", IoErrorKind::BadUrl, "only http and https"},
        {server.url("/redirect?to=file:///etc/passwd"), IoErrorKind::BadUrl, "after a redirect"},
        {server.url("/redirect?to=ftp://127.0.0.1/x"), IoErrorKind::BadUrl, "after a redirect"},
    };
    // The 204 case is the one success: a reply with no content still opens.
    for (auto& c : cases) {
        const auto e = openError(c.url);
        EXPECT_EQ(e.kind(), c.kind) << c.url << ": " << e.what();
        EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
    // A redirect that stays on HTTP is followed inside the constructor, so the caller reads the
    // target's body directly.
    HttpStream redirected(server.url("/redirect?to=/body.txt"));
    EXPECT_EQ(readAll1024(redirected), "hello from http.server\n");
}

TEST_F(HttpStreamTest, StallsTimeOutBeforeAndDuringTheBody) {
    TickingClock clock;
    engine::HttpOptions o;
    // The options hold only a pointer, so the clock is declared before the stream that uses it and
    // outlives it.
    o.clock = &clock;
    // Connecting uses up readings as well, so this limit is set high to let the stall limit be the
    // one that comes due.
    o.connectTimeout = 100;
    o.stallTimeout = 5;
    // Nothing arrives here, so the constructor itself throws.
    const auto e = openError(server.url("/stall"), o);
    EXPECT_EQ(e.kind(), IoErrorKind::TimedOut) << e.what();
    EXPECT_NE(std::string(e.what()).find("no data for 5 s"), std::string::npos) << e.what();

    HttpStream s(server.url("/stall-body"), o);
    // This time the constructor returns, because the headers came and promised 1000 bytes.
    EXPECT_EQ(s.contentLength(), std::optional<std::int64_t>(1000));
    char buf[1024];
    // The 10 bytes that did arrive are handed over at once, without waiting for the buffer to
    // fill.
    EXPECT_EQ(s.read(std::span<char>(buf)), 10u);
    try {
        // The other 990 bytes never come. The read must throw, since returning 0 would pass a
        // cut-off body for a complete one.
        s.read(std::span<char>(buf));
        FAIL() << "a stalled body must time out";
    } catch (const engine::IoError& err) {
        EXPECT_EQ(err.kind(), IoErrorKind::TimedOut) << err.what();
    }
}

TEST_F(HttpStreamTest, ASelfSignedServerIsRejected) {
    io_test::TempDir tls, other;
    io_test::makeSelfSignedCert(tls);
    io_test::makeSelfSignedCert(other);
    HttpServer secure({"--root", servedFiles().path().string(), "--cert", tls / "cert.pem", "--key",
                       tls / "key.pem"});
    // The certificate is matched by host name, so the numeric address is swapped for localhost.
    const std::string url = io_test::byName(secure.url("/body.txt", "https"));
    if (io_test::systemStoreRefusesUntrusted()) {
        EXPECT_EQ(openError(url).kind(), IoErrorKind::Tls);
    }
    engine::HttpOptions wrong;
    // A certificate for the same name but with another key, so only trust can be the reason for
    // the refusal.
    wrong.caFile = other / "cert.pem";
    EXPECT_EQ(openError(url, wrong).kind(), IoErrorKind::Tls);
    engine::HttpOptions trust;
    trust.caFile = tls / "cert.pem";
    // A refused certificate would throw here and fail the test, so getting as far as the body is
    // already part of the check.
    HttpStream s(url, trust);
    EXPECT_EQ(readAll1024(s), "hello from http.server\n");
}
