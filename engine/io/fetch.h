#pragma once
// The fetch facility: one request for a local, packaged or remote URL, awaited by a frame task.
//
//   engine::Task load() {
//       engine::FetchResult r = co_await engine::fetch(url);
//       if (!r.ok()) engine::messageLog::plain(url + r.error);
//   }
//
// Sources: plain paths; file: URLs with any number of slashes; jar:file://<zip package>!/<entry>
// (an entry read out of a zip package); http and https, driven from the frame loop without
// blocking it. The awaiting task resumes on the main thread in a later frame than the one that
// awaited. A fetch destroyed before it is done (its task's component died) is cancelled.
//
// Bounds: a local source must be a regular file (a directory, FIFO or device fails with
// NotAFile and a text naming the path; nothing blocks). A fetch into memory holds at most
// `maxBytes` (64 MiB unless the caller says otherwise, see bounds.h) and fails with TooLarge
// beyond it, before the first byte when the size is known in advance. A fetch into a file
// (fetchToFile) streams the body to disk as it arrives, whatever its size, and a write the
// disk refuses (full, or over a file-size limit) is its failure, with kind Write.
#include <coroutine>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/task.h"
#include "engine/io/bounds.h"
#include "engine/io/error.h"
#include "engine/io/http_options.h"
#include "engine/io/image.h"

namespace engine {

struct FetchOptions : HttpOptions {
    // The most a fetch into memory may hold; a fetch into a file ignores it.
    std::uint64_t maxBytes = kInMemoryBound;

    // An http(s) fetch into a file only. Continues a file whose first `resumeFrom` bytes are
    // the head of this body: the request asks for the rest (a range) on the condition that
    // the body is still the one `ifRange` names (its ETag or Last-Modified from before; no
    // range is asked without one). A server that answers with the whole body instead (it
    // ignores ranges, or the body changed) has the file started over, and the result's
    // `resumed` is false.
    std::uint64_t resumeFrom = 0;
    std::string ifRange;
    // A fetch into a file only: when it fails or is cancelled, the file keeps what arrived,
    // so that a later fetch can continue it.
    bool keepPartial = false;
    // A fetch into a file only: the result's `sha256` is the digest of the whole file (a
    // continued file's head included), computed as the bytes arrive.
    bool sha256 = false;
};

struct FetchResult {
    std::string url;
    std::vector<std::uint8_t> bytes;  // empty for a fetch into a file
    // A fetch into a file: the bytes it wrote there.
    std::uint64_t savedBytes = 0;
    // Empty when the fetch succeeded.
    std::string error;
    IoErrorKind errorKind = IoErrorKind::None;
    // The final HTTP status; 0 for local sources.
    long httpStatus = 0;
    // What names this version of an http(s) body for a later range request: its ETag, else
    // its Last-Modified; empty when the server gave neither. Set also when the fetch failed.
    std::string validator;
    // A fetch that continued a file: whether the server sent only the rest.
    bool resumed = false;
    // Lower-case hex, when the options asked for it and the fetch succeeded.
    std::string sha256;

    bool ok() const { return error.empty(); }
    // The body decoded as text (a byte-order mark selects UTF-8 or UTF-16; else UTF-8).
    std::string text() const;
    // The body decoded as a JPEG or PNG picture; an empty image when it is none.
    Image image() const;
};

class Fetch;
namespace detail {
struct FetchRequest;
// Both kinds of fetch start here; `path` is the file of a fetch into a file, or null.
Fetch startFetch(const std::string& url, const FetchOptions& options, const std::string* path);
}  // namespace detail

class Fetch {
  public:
    Fetch(Fetch&&) noexcept;
    Fetch& operator=(Fetch&&) noexcept;
    ~Fetch();

    bool done() const;
    // Bytes of the body received so far; for a fetch into a file, the file's length so far
    // (a continued file's head included).
    std::uint64_t bytesReceived() const;
    // The body's validator (see FetchResult) once the response's headers are in, else empty.
    std::string validator() const;
    // Cancels a request that is not done: no result, and a task awaiting it is not resumed.
    void cancel();

    // Awaiting moves the result out: `auto r = co_await fetch(url);`.
    bool await_ready() const noexcept { return false; }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) {
        suspend(waiterFor(h, h.promise().state));
    }
    FetchResult await_resume();

  private:
    friend Fetch detail::startFetch(const std::string& url, const FetchOptions& options,
                                    const std::string* path);
    explicit Fetch(std::unique_ptr<detail::FetchRequest> r);
    void suspend(TaskWaiter waiter);

    std::unique_ptr<detail::FetchRequest> request_;
};

// Starts a request. Local and jar: sources are read at once; http(s) needs a running engine,
// whose frame loop drives it.
Fetch fetch(const std::string& url, const FetchOptions& options);
// With the default options. An overload, not a default argument: GCC 12 frees a default
// argument's temporary wrongly when the call stands inside a co_await.
Fetch fetch(const std::string& url);

// Starts a request whose body goes into the file `path` as it arrives; the result's
// `savedBytes` says how many. The folder must exist, and `path` must not be the source. The
// file is made (or emptied) once a local source has been opened, or when an http(s) request
// starts; when the fetch fails after that, or is cancelled, the file is removed (unless the
// options keep partial files), so a file that is there when the fetch succeeded holds the
// whole body. A failure of the file (not a regular
// file, a full disk) has kind Write, whatever the source.
Fetch fetchToFile(const std::string& url, const std::string& path, const FetchOptions& options);
Fetch fetchToFile(const std::string& url, const std::string& path);

// Waits up to `seconds` of real time for network activity of running fetches (for a loop with
// nothing else to do). Returns at once when no fetch is running.
void waitForNetwork(double seconds);

// Lets go of the zip package that jar: fetches keep open between them. On Windows an open file
// cannot be removed or replaced, so whoever removes a package it fetched from calls this first.
void closeCachedPackage();

}  // namespace engine
