/*
 * Reads an HTTP(S) body on demand, blocking the caller, over libcurl's multi interface. HttpStream
 * checks the scheme and passes its calls to HttpStreamImpl, whose constructor waits for the first
 * body bytes or the end of the transfer. After that the transfer moves only inside read: pump
 * drives libcurl, libcurl calls take, take fills buffer_, and read copies out of it. A full buffer
 * pauses the transfer until read has emptied it.
 */
#include "engine/io/http_stream.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/core/clock.h"
#include "engine/io/curl_transfer.h"

namespace engine {
namespace detail {

// One multi handle per stream: the stream waits on its own sockets, and libcurl's pause keeps
// the buffer bounded while the caller reads slowly.
class HttpStreamImpl {
  public:
    // The callback holds this and clock_ may point at realClock_, so the object must stay at one
    // address; HttpStream keeps it behind impl_.
    HttpStreamImpl(const std::string& url, const HttpOptions& options)
        : clock_(options.clock ? options.clock : &realClock_),
          transfer_(url, options, [this](const char* p, std::size_t n) { return take(p, n); }) {
        multi_ = curl_multi_init();
        if (!multi_) throw std::runtime_error("libcurl could not make a multi handle");
        curl_multi_add_handle(multi_, transfer_.handle());
        try {
            while (!bodyStarted_ && !finished_) pump();
            // Once the body has begun the final status is known; an error status fails here.
            if (auto err = transfer_.outcome(finished_ ? finishedCode_ : CURLE_OK)) throw *err;
        } catch (...) {
            // The destructor does not run when the constructor throws, so the multi handle is
            // released here. A second close, after a time-out in pump, does nothing.
            close();
            throw;
        }
    }
    ~HttpStreamImpl() { close(); }

    long status() const { return transfer_.status(); }
    std::optional<std::int64_t> contentLength() const { return transfer_.contentLength(); }

    std::size_t read(char* out, std::size_t n) {
        if (n == 0) return 0;
        while (readPos_ == buffer_.size()) {
            buffer_.clear();
            readPos_ = 0;
            if (closed_) return 0;
            if (paused_) {
                // Cleared before the call, because libcurl may run take inside curl_easy_pause and
                // take may set it again. The loop then looks at the buffer anew.
                paused_ = false;
                curl_easy_pause(transfer_.handle(), CURLPAUSE_CONT);
                continue;
            }
            // Reached only with the buffer empty, so bytes that came before a failure are handed
            // out before its error is thrown.
            if (finished_) {
                if (auto err = transfer_.outcome(finishedCode_)) throw *err;
                return 0;
            }
            pump();
        }
        const std::size_t k = std::min(n, buffer_.size() - readPos_);
        std::memcpy(out, buffer_.data() + readPos_, k);
        readPos_ += k;
        return k;
    }

    void close() {
        if (closed_) return;
        closed_ = true;
        if (multi_) {
            curl_multi_remove_handle(multi_, transfer_.handle());
            curl_multi_cleanup(multi_);
            multi_ = nullptr;
        }
        buffer_.clear();
        readPos_ = 0;
    }

  private:
    static constexpr std::size_t kBufferLimit = 512 * 1024;
    // How long one wait for the sockets may last before the clock is read again.
    static constexpr int kWaitMs = 50;

    std::size_t take(const char* p, std::size_t n) {
        // The limit is tested before the piece is added, so the buffer can pass it by one piece:
        // with 524287 bytes unread, a piece of 16384 is still taken and makes 540671. A refused
        // piece is not lost, as libcurl delivers it again after the pause.
        if (buffer_.size() - readPos_ >= kBufferLimit) {
            paused_ = true;
            return CURL_WRITEFUNC_PAUSE;
        }
        bodyStarted_ = true;
        buffer_.insert(buffer_.end(), p, p + n);
        return n;
    }

    void pump() {
        int still = 0;
        curl_multi_perform(multi_, &still);
        int left = 0;
        while (CURLMsg* m = curl_multi_info_read(multi_, &left)) {
            if (m->msg == CURLMSG_DONE) {
                finished_ = true;
                finishedCode_ = m->data.result;
            }
        }
        // Bytes in hand go to the reader at once, without a wait on the sockets or a time-out
        // check.
        if (finished_ || (bodyStarted_ && buffer_.size() > readPos_)) return;
        if (auto err = transfer_.checkTimeouts(clock_->now())) {
            close();
            throw *err;
        }
        curl_multi_poll(multi_, nullptr, 0, kWaitMs, nullptr);
    }

    RealClock realClock_;
    const Clock* clock_;
    CurlTransfer transfer_;
    CURLM* multi_ = nullptr;
    std::vector<char> buffer_;
    std::size_t readPos_ = 0;
    bool bodyStarted_ = false;
    bool paused_ = false;
    bool finished_ = false;
    bool closed_ = false;
    CURLcode finishedCode_ = CURLE_OK;
};

}  // namespace detail

namespace {

void requireHttpScheme(const std::string& url) {
    auto colon = url.find(':');
    // A URL without a colon gets an empty scheme and is refused. HTTPS: passes, as the case is
    // folded before the comparison.
    std::string scheme = colon == std::string::npos ? "" : url.substr(0, colon);
    for (auto& c : scheme) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (scheme != "http" && scheme != "https")
        throw IoError(IoErrorKind::BadUrl, "only http and https URLs can be requested: " + url);
}

}  // namespace

HttpStream::HttpStream(const std::string& url, const HttpOptions& options) {
    requireHttpScheme(url);
    impl_ = std::make_unique<detail::HttpStreamImpl>(url, options);
}
HttpStream::HttpStream(HttpStream&&) noexcept = default;
HttpStream& HttpStream::operator=(HttpStream&&) noexcept = default;
HttpStream::~HttpStream() = default;

// Without an impl_ the stream reports status 0, no length and the end of the body.
long HttpStream::status() const {
    return impl_ ? impl_->status() : 0;
}
std::optional<std::int64_t> HttpStream::contentLength() const {
    return impl_ ? impl_->contentLength() : std::nullopt;
}
std::size_t HttpStream::read(std::span<std::uint8_t> b) {
    return impl_ ? impl_->read(reinterpret_cast<char*>(b.data()), b.size()) : 0;
}
std::size_t HttpStream::read(std::span<char> b) {
    return impl_ ? impl_->read(b.data(), b.size()) : 0;
}
void HttpStream::close() {
    if (impl_) impl_->close();
}

}  // namespace engine
