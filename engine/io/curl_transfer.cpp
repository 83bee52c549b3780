/*
 * Sets up one HTTP download on a libcurl easy handle, follows its progress and turns its end into
 * an IoError or success. Body bytes go straight to the caller's sink, while the header callback
 * gathers the reason phrase, validators and range start of the latest response. Both callbacks add
 * to one byte count, which checkTimeouts compares between calls, so it has to be polled while the
 * transfer runs. A range is asked for before the start, and outcome is read after the end, with
 * libcurl's result code.
 */
#include "engine/io/curl_transfer.h"

#include <cctype>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <sstream>
#include <stdexcept>

namespace engine::detail {
namespace {

// The socket's error as the same text on every system: Windows' C runtime has no text for the
// Winsock codes that libcurl reports there.
std::string osErrorText(long code) {
#ifdef _WIN32
    switch (code) {
        case WSAECONNREFUSED:
            return "Connection refused";
        case WSAETIMEDOUT:
            return "Connection timed out";
        case WSAENETUNREACH:
            return "Network is unreachable";
        case WSAEHOSTUNREACH:
            return "No route to host";
        case WSAECONNRESET:
            return "Connection reset by peer";
        case WSAEADDRNOTAVAIL:
            return "Cannot assign requested address";
        case WSAEACCES:
            return "Permission denied";
        default:
            break;
    }
#endif
    return std::strerror(static_cast<int>(code));
}

// A stream prints 30 as "30", where std::to_string would give "30.000000".
std::string seconds(double s) {
    std::ostringstream o;
    o << s;
    return o.str();
}

}  // namespace

void ensureCurl() {
    static std::once_flag once;
    // If the initialisation throws, the flag stays unset and the next call tries again.
    std::call_once(once, [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            throw std::runtime_error("libcurl failed to initialise");
    });
}

CurlTransfer::CurlTransfer(const std::string& url, const HttpOptions& options, DataSink onData)
    : url_(url), options_(options), onData_(std::move(onData)) {
    ensureCurl();
    easy_ = curl_easy_init();
    if (!easy_) throw std::runtime_error("libcurl could not make a request handle");
    curl_easy_setopt(easy_, CURLOPT_URL, url_.c_str());
    curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https");
    // Without this list a redirect could lead to a scheme the first one excludes; such a redirect
    // ends as CURLE_UNSUPPORTED_PROTOCOL, which outcome reports as BadUrl.
    curl_easy_setopt(easy_, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy_, CURLOPT_MAXREDIRS, options_.maxRedirects);
    // Keeps libcurl from using signals for its timeouts, which would disturb a process with
    // several threads.
    curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYPEER, 1L);
    // 2 requires the certificate to name the host; checking the chain alone would accept a valid
    // certificate of another host.
    curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!options_.caFile.empty()) curl_easy_setopt(easy_, CURLOPT_CAINFO, options_.caFile.c_str());
    curl_easy_setopt(easy_, CURLOPT_USERAGENT, "Ambrel/1.0");
    // Larger socket reads: fewer calls per megabyte on fast local links.
    curl_easy_setopt(easy_, CURLOPT_BUFFERSIZE, 128L * 1024);
    // libcurl keeps this address, and `this` below, so the object must stay where it is while the
    // handle lives.
    curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, errorBuffer_);
    curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &CurlTransfer::writeCb);
    curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &CurlTransfer::headerCb);
    curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy_, CURLOPT_PREREQFUNCTION, &CurlTransfer::prereqCb);
    curl_easy_setopt(easy_, CURLOPT_PREREQDATA, this);
}

CurlTransfer::~CurlTransfer() {
    // The handle goes first because it still points at the header list, which libcurl does not
    // copy.
    if (easy_) curl_easy_cleanup(easy_);
    if (headers_) curl_slist_free_all(headers_);
}

// Asks for the bytes from `from` to the end, 100 becoming "100-". If-Range makes the server send
// that part only while the validator still matches, and the whole body otherwise, so that old and
// new bytes are not joined. A rejected validator leaves the request without a range, which means a
// full download. It has to run before the transfer starts.
void CurlTransfer::requestRange(std::uint64_t from, const std::string& validator) {
    // The validator was kept on disk between runs; one that could end the header line and
    // start another is no validator.
    for (unsigned char c : validator)
        if (c < 0x20 || c == 0x7f) return;
    const std::string range = std::to_string(from) + "-";
    curl_easy_setopt(easy_, CURLOPT_RANGE, range.c_str());  // libcurl copies the text
    headers_ = curl_slist_append(headers_, ("If-Range: " + validator).c_str());
    curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headers_);
}

std::size_t CurlTransfer::writeCb(char* p, std::size_t size, std::size_t n, void* self) {
    auto* t = static_cast<CurlTransfer*>(self);
    const std::size_t taken = t->onData_(p, size * n);
    // libcurl delivers a paused block again later, so counting it now would count it twice. Any
    // other result that differs from size * n makes libcurl abort the transfer.
    if (taken != CURL_WRITEFUNC_PAUSE) t->received_ += taken;
    return taken;
}

std::size_t CurlTransfer::headerCb(char* p, std::size_t size, std::size_t n, void* self) {
    auto* t = static_cast<CurlTransfer*>(self);
    const std::size_t len = size * n;
    // Headers count as activity too, so a response still sending them does not look stalled.
    t->received_ += len;
    std::string_view line(p, len);
    // Gives the trimmed value when the line is the header `name`, which must be in lower case
    // because only the line's letters are lowered. An entity tag keeps its quotes, the form
    // If-Range expects.
    auto value = [&](std::string_view name) -> std::optional<std::string> {
        if (line.size() <= name.size() || line[name.size()] != ':') return std::nullopt;
        for (std::size_t i = 0; i < name.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(line[i])) != name[i]) return std::nullopt;
        std::string_view v = line.substr(name.size() + 1);
        while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
        while (!v.empty() && (v.back() == '\r' || v.back() == '\n' || v.back() == ' '))
            v.remove_suffix(1);
        return std::string(v);
    };
    if (auto etag = value("etag")) {
        t->etag_ = *etag;
    } else if (auto modified = value("last-modified")) {
        t->lastModified_ = *modified;
    } else if (auto range = value("content-range")) {
        // "bytes 100-999/1000"
        std::uint64_t start = 0;
        if (std::sscanf(range->c_str(), "bytes %" SCNu64 "-", &start) == 1) t->rangeStart_ = start;
    }
    if (line.starts_with("HTTP/")) {
        // "HTTP/1.1 404 Not Found": keep the reason of the last status line (redirects repeat it)
        // and forget what an earlier response of a redirect said.
        t->reason_.clear();
        t->etag_.clear();
        t->lastModified_.clear();
        t->rangeStart_.reset();
        // In the example the spaces stand at 8 and 12, so the reason is read from 13. A status
        // line without a second space leaves it empty.
        if (auto sp = line.find(' '); sp != std::string_view::npos) {
            if (auto sp2 = line.find(' ', sp + 1); sp2 != std::string_view::npos) {
                std::string_view r = line.substr(sp2 + 1);
                while (!r.empty() && (r.back() == '\r' || r.back() == '\n')) r.remove_suffix(1);
                t->reason_ = std::string(r);
            }
        }
    }
    return len;
}

// libcurl calls this once a connection stands and before it sends the request. From then on
// checkTimeouts applies the stall and speed limits instead of the connection limit.
int CurlTransfer::prereqCb(void* self, char*, char*, int, int) {
    static_cast<CurlTransfer*>(self)->connected_ = true;
    return CURL_PREREQFUNC_OK;
}

// `now` is in seconds, on one clock for all calls, and the first call starts the count. The
// deadline covers connecting as well as the transfer; 0 or less means none.
std::optional<IoError> CurlTransfer::checkTimeouts(double now) {
    if (!startedAt_) startedAt_ = now;
    if (options_.deadline > 0 && now - *startedAt_ >= options_.deadline)
        return IoError(IoErrorKind::TimedOut,
                       "timed out: not done within " + seconds(options_.deadline) + " s: " + url_);
    // The first poll after connecting starts the stall and speed clocks, so the time spent
    // connecting is not held against them.
    if (connected_ && !connectedAt_) {
        connectedAt_ = now;
        lastActivity_ = now;
        windowStart_ = now;
        windowBytes_ = received_;
    }
    if (!connected_) {
        if (now - *startedAt_ >= options_.connectTimeout)
            return IoError(IoErrorKind::TimedOut, "timed out: no connection within " +
                                                      seconds(options_.connectTimeout) +
                                                      " s: " + url_);
        return std::nullopt;
    }
    // The stall clock restarts at the poll that notices new bytes, not at their arrival, so its
    // precision is that of the polling.
    if (received_ != lastSeen_) {
        lastSeen_ = received_;
        lastActivity_ = now;
    } else if (now - lastActivity_ >= options_.stallTimeout) {
        return IoError(IoErrorKind::TimedOut,
                       "timed out: no data for " + seconds(options_.stallTimeout) + " s: " + url_);
    }
    // Windows are judged whole, one after another. With 1000 bytes per 10 s, a count going from
    // 5000 to 5900 fails, while one reaching 6000 starts the next window from there. A minimum of
    // 0 turns the check off.
    if (options_.lowSpeedBytes > 0 && now - windowStart_ >= options_.lowSpeedWindow) {
        if (received_ - windowBytes_ < options_.lowSpeedBytes)
            return IoError(IoErrorKind::TimedOut,
                           "timed out: fewer than " + std::to_string(options_.lowSpeedBytes) +
                               " bytes in " + seconds(options_.lowSpeedWindow) + " s: " + url_);
        windowStart_ = now;
        windowBytes_ = received_;
    }
    return std::nullopt;
}

long CurlTransfer::status() const {
    // Stays 0 while no response has arrived, which outcome counts as a failure.
    long code = 0;
    curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &code);
    return code;
}

std::optional<std::int64_t> CurlTransfer::contentLength() const {
    // libcurl reports -1 for an unknown length, as with a chunked body. For a range response this
    // is the length of the part: 900 for bytes 100-999 of 1000.
    curl_off_t len = -1;
    if (curl_easy_getinfo(easy_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &len) != CURLE_OK || len < 0)
        return std::nullopt;
    return static_cast<std::int64_t>(len);
}

std::optional<IoError> CurlTransfer::outcome(CURLcode code) const {
    // The buffer holds the particular cause if libcurl wrote one; otherwise the general text for
    // the code has to do.
    const std::string detail = errorBuffer_[0] ? errorBuffer_ : curl_easy_strerror(code);
    switch (code) {
        case CURLE_OK:
            break;
        case CURLE_COULDNT_CONNECT: {
            // libcurl's own text does not say why; the socket's error does ("Connection refused").
            long os = 0;
            curl_easy_getinfo(easy_, CURLINFO_OS_ERRNO, &os);
            const std::string why = os ? osErrorText(os) : "no connection";
            return IoError(IoErrorKind::ConnectFailed,
                           "cannot connect: " + why + " (" + detail + "): " + url_);
        }
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return IoError(IoErrorKind::NameNotResolved,
                           "host name not resolved: " + detail + ": " + url_);
        case CURLE_OPERATION_TIMEDOUT:
            return IoError(IoErrorKind::TimedOut, "timed out: " + detail + ": " + url_);
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
            return IoError(IoErrorKind::Tls, "TLS failed: " + detail + ": " + url_);
        case CURLE_UNSUPPORTED_PROTOCOL:
            return IoError(
                IoErrorKind::BadUrl,
                "only http and https are served (also after a redirect): " + detail + ": " + url_);
        case CURLE_URL_MALFORMAT:
            return IoError(IoErrorKind::BadUrl, "malformed URL: " + detail + ": " + url_);
        case CURLE_RECV_ERROR:
        case CURLE_PARTIAL_FILE:
        case CURLE_GOT_NOTHING:
            return IoError(IoErrorKind::Read, "the transfer broke off: " + detail + ": " + url_);
        // A sink that refuses data also ends here, as CURLE_WRITE_ERROR.
        default:
            return IoError(IoErrorKind::Other, "request failed: " + detail + ": " + url_);
    }
    // CURLE_OK only means that the exchange was completed, and a 404 completes too, so the status
    // decides. A 206 passes like a 200; rangeStart_ tells where a partial body begins.
    const long s = status();
    if (s < 200 || s > 299) {
        std::string text = "HTTP " + std::to_string(s);
        if (!reason_.empty()) text += " " + reason_;
        return IoError(IoErrorKind::HttpStatus, text + ": " + url_);
    }
    return std::nullopt;
}

}  // namespace engine::detail
