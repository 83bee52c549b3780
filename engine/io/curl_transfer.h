#pragma once
// One HTTP(S) transfer on a libcurl easy handle, set up the way every request here is: http and
// https only (also after a redirect), certificates verified, and time-outs measured by the caller
// on its own clock so that a stepped clock drives them too. Internal to engine/io.
#include <curl/curl.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "engine/io/error.h"
#include "engine/io/http_options.h"

namespace engine::detail {

void ensureCurl();

class CurlTransfer {
  public:
    // `onData` gets each piece of the body and returns what libcurl's write callback returns
    // (the count taken, or CURL_WRITEFUNC_PAUSE).
    using DataSink = std::function<std::size_t(const char*, std::size_t)>;
    CurlTransfer(const std::string& url, const HttpOptions& options, DataSink onData);
    ~CurlTransfer();
    CurlTransfer(const CurlTransfer&) = delete;
    CurlTransfer& operator=(const CurlTransfer&) = delete;

    // Asks for the body from byte `from` on, if it is still the one `validator` names. A
    // validator with control characters asks nothing (the whole body comes).
    void requestRange(std::uint64_t from, const std::string& validator);

    CURL* handle() const { return easy_; }
    const std::string& url() const { return url_; }

    // Call at each poll with the caller's clock; the transfer's start counts from the first
    // call. Returns the time-out error once one has passed.
    std::optional<IoError> checkTimeouts(double now);

    // The error for a finished transfer's result code, or for a non-2xx final status; nullopt
    // when it succeeded.
    std::optional<IoError> outcome(CURLcode code) const;
    long status() const;
    std::optional<std::int64_t> contentLength() const;
    bool connected() const { return connected_; }
    // The ETag of the last response, else its Last-Modified; empty when it had neither.
    const std::string& validator() const { return etag_.empty() ? lastModified_ : etag_; }
    // The first byte of a 206 answer's Content-Range; nullopt without one.
    std::optional<std::uint64_t> rangeStart() const { return rangeStart_; }
    std::uint64_t bytesReceived() const { return received_; }

  private:
    static std::size_t writeCb(char* p, std::size_t size, std::size_t n, void* self);
    static std::size_t headerCb(char* p, std::size_t size, std::size_t n, void* self);
    static int prereqCb(void* self, char*, char*, int, int);

    CURL* easy_ = nullptr;
    std::string url_;
    HttpOptions options_;
    DataSink onData_;
    char errorBuffer_[CURL_ERROR_SIZE] = {};
    std::string reason_;  // of the last status line
    std::string etag_, lastModified_;
    std::optional<std::uint64_t> rangeStart_;
    curl_slist* headers_ = nullptr;
    bool connected_ = false;
    std::uint64_t received_ = 0;  // header and body bytes

    std::optional<double> startedAt_, connectedAt_;
    double lastActivity_ = 0;
    std::uint64_t lastSeen_ = 0;
    // The low-speed window under way: when it began and the count at its start.
    double windowStart_ = 0;
    std::uint64_t windowBytes_ = 0;
};

}  // namespace engine::detail
