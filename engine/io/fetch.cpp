#include "engine/io/fetch.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

#include <memory>
#include <optional>

#include "engine/core/engine.h"
#include "engine/io/digest.h"
#include "engine/io/encoding.h"
#include "engine/io/fetch_request.h"
#include "engine/io/file.h"
#include "engine/io/posix_files.h"
#include "engine/io/url.h"
#include "engine/io/zip_archive.h"
#include "engine/platform/utf8_path.h"

namespace engine {
namespace {

// The package of a simulated Android run is read entry by entry, one fetch per packaged file;
// keeping the last one open spares re-reading its directory each time. The cached archive is
// used only while the file is the same one, unchanged.
struct PackageIdentity {
    std::uint64_t file = 0;  // device and inode; on Windows the creation time
    std::uint64_t device = 0;
    std::int64_t size = 0;
    std::int64_t modified = 0;  // seconds; on Windows 100 ns steps
    std::int64_t modifiedNs = 0;
    bool operator==(const PackageIdentity&) const = default;
};

std::optional<PackageIdentity> identityOf(const std::string& package) {
#ifdef _WIN32
    // Its stat has whole seconds and no inode; the attributes keep 100 ns, and a package put
    // in place by a rename has a creation time of its own.
    WIN32_FILE_ATTRIBUTE_DATA a{};
    if (!GetFileAttributesExW(pathFromUtf8(package).c_str(), GetFileExInfoStandard, &a))
        return std::nullopt;
    auto join = [](DWORD high, DWORD low) { return (std::uint64_t(high) << 32) | low; };
    return PackageIdentity{
        join(a.ftCreationTime.dwHighDateTime, a.ftCreationTime.dwLowDateTime), 0,
        std::int64_t(join(a.nFileSizeHigh, a.nFileSizeLow)),
        std::int64_t(join(a.ftLastWriteTime.dwHighDateTime, a.ftLastWriteTime.dwLowDateTime)), 0};
#else
    files::Status st{};
    if (files::statPath(pathFromUtf8(package), st) != 0) return std::nullopt;
    return PackageIdentity{std::uint64_t(st.st_ino), std::uint64_t(st.st_dev),
                           std::int64_t(st.st_size), std::int64_t(st.st_mtim.tv_sec),
                           std::int64_t(st.st_mtim.tv_nsec)};
#endif
}

struct PackageCache {
    std::string path;
    PackageIdentity id;
    std::shared_ptr<ZipArchive> zip;
};
PackageCache& packageCache() {
    static PackageCache cache;
    return cache;
}

std::shared_ptr<ZipArchive> openPackage(const std::string& package) {
    auto& [cachedPath, cachedId, cached] = packageCache();
    const auto id = identityOf(package);
    if (!id) return std::make_shared<ZipArchive>(pathFromUtf8(package));  // reports the error
    if (cached && cachedPath == package && cachedId == *id) return cached;
    auto zip = std::make_shared<ZipArchive>(pathFromUtf8(package));
    cachedPath = package;
    cachedId = *id;
    cached = zip;
    return zip;
}

}  // namespace

void closeCachedPackage() {
    packageCache() = {};
}

namespace {

std::size_t zipEntryIndex(const ZipArchive& zip, const std::string& entry) {
    auto index = zip.find(entry);
    if (!index)
        throw IoError(IoErrorKind::NotFound,
                      "no entry \"" + entry + "\" in zip package " + zip.path());
    return *index;
}

std::vector<std::uint8_t> readZipEntry(const std::string& package, const std::string& entry,
                                       std::uint64_t maxBytes) {
    auto zip = openPackage(package);
    const std::size_t index = zipEntryIndex(*zip, entry);
    // The declared size is what the entry stream holds the data to, so it bounds the read.
    if (zip->entry(index).size > maxBytes)
        throw IoError(IoErrorKind::TooLarge, "entry \"" + entry + "\" of zip package " + package +
                                                 " is larger than the " + std::to_string(maxBytes) +
                                                 " bytes a fetch into memory may hold");
    return zip->readAll(index);
}

// A local source into a file, in pieces: the source may be far larger than memory.
template <class Source>
void pour(Source& source, FileSink& sink) {
    std::vector<char> buffer(256 * 1024);
    while (const std::size_t n = source.read(std::span<char>(buffer))) {
        if (!sink.write(buffer.data(), n)) throw *sink.error();
    }
}

// The source is opened before the file is made: a source that is missing or no file leaves an
// existing file of that name as it was.
std::unique_ptr<FileSink> copyLocal(const FetchSource& src, const std::string& path) {
    std::unique_ptr<FileSink> sink;
    if (src.kind == FetchSource::Kind::File) {
        ReadableFile file(pathFromUtf8(src.path));
        sink = std::make_unique<FileSink>(path);
        pour(file, *sink);
    } else {
        auto zip = openPackage(src.path);
        ZipEntryStream stream = zip->open(zipEntryIndex(*zip, src.entry));
        sink = std::make_unique<FileSink>(path);
        pour(stream, *sink);
    }
    return sink;
}

}  // namespace

std::string FetchResult::text() const {
    return decodeText(bytes);
}
Image FetchResult::image() const {
    return decodeImage(bytes);
}

// --- request --------------------------------------------------------------------------------

namespace detail {

bool FetchRequest::take(const char* p, std::size_t n) {
    if (sink) {
        if (!rangeSettled) {
            rangeSettled = true;
            if (resumeFrom > 0 && !settleRange()) return false;
        }
        if (hash) hash->update(p, n);
        if (sink->write(p, n)) return true;
        bodyError = *sink->error();
        return false;
    }
    // A declared length over the bound fails at the first piece, not after 64 MiB of it.
    const auto declared = transfer ? transfer->contentLength() : std::nullopt;
    if (result.bytes.size() + n > maxBytes || (declared && std::uint64_t(*declared) > maxBytes)) {
        bodyError = IoError(IoErrorKind::TooLarge,
                            "the body is larger than the " + std::to_string(maxBytes) +
                                " bytes a fetch into memory may hold: " + result.url);
        return false;
    }
    auto& bytes = result.bytes;
    if (bytes.capacity() - bytes.size() < n) {
        // Grown by doubling as a vector would, but never past the bound: the peak of a body
        // that reaches it is the bound and its half, not twice the bound.
        std::uint64_t want = declared && *declared > 0
                                 ? std::uint64_t(*declared)
                                 : std::max<std::uint64_t>(2 * bytes.capacity(), 64 * 1024);
        want = std::min(std::max<std::uint64_t>(want, bytes.size() + n), maxBytes);
        bytes.reserve(static_cast<std::size_t>(want));
    }
    bytes.insert(bytes.end(), p, p + n);
    return true;
}

bool FetchRequest::settleRange() {
    // The whole body came (ranges ignored, or the body changed since): start the file over.
    if (transfer->status() != 206) {
        sink->restart();
        if (hash) hash->reset();
        return true;
    }
    if (transfer->rangeStart() != resumeFrom) {
        bodyError = IoError(IoErrorKind::Other,
                            "the server sent another range than the one asked for (from " +
                                std::to_string(resumeFrom) + "): " + result.url);
        sink->restart();  // nothing of it is worth keeping
        return false;
    }
    result.resumed = true;
    return true;
}

void FetchRequest::finish(std::optional<IoError> error) {
    if (bodyError) error = bodyError;
    if (transfer) result.validator = transfer->validator();
    if (sink) {
        result.savedBytes = sink->size();
        if (!error) {
            try {
                sink->finish();
                if (hash) result.sha256 = toHex(hash->finish());
            } catch (const IoError& e) {
                error = e;
            }
        }
        sink.reset();  // removes the file unless it was finished or is kept
    }
    if (error) {
        result.error = error->what();
        result.errorKind = error->kind();
        result.bytes.clear();
        result.bytes.shrink_to_fit();
        result.resumed = false;
        if (!keepPartial) result.savedBytes = 0;
    }
    done = true;
    transfer.reset();
    wake();
}

void FetchRequest::wake() {
    if (!waiter) return;
    // A request done in the frame that awaited it still resumes its task in a later frame.
    Engine* e = Engine::current();
    const bool sameFrame = !e || e->time().frameCount <= awaitedInFrame;
    scheduleWait(sameFrame ? WaitKind::NextFrame : WaitKind::Ready, std::move(*waiter));
    waiter.reset();
}

}  // namespace detail

Fetch detail::startFetch(const std::string& url, const FetchOptions& options,
                         const std::string* path) {
    auto r = std::make_unique<detail::FetchRequest>();
    r->result.url = url;
    r->maxBytes = options.maxBytes;
    try {
        const FetchSource src = parseFetchSource(url);
        switch (src.kind) {
            case FetchSource::Kind::File:
            case FetchSource::Kind::ZipEntry:
                if (path)
                    r->sink = copyLocal(src, *path);
                else if (src.kind == FetchSource::Kind::File)
                    r->result.bytes = readFile(pathFromUtf8(src.path), options.maxBytes);
                else
                    r->result.bytes = readZipEntry(src.path, src.entry, options.maxBytes);
                break;
            case FetchSource::Kind::Http: {
                const bool resume = path && options.resumeFrom > 0 && !options.ifRange.empty();
                if (path) {
                    r->sink = resume ? std::make_unique<FileSink>(*path, options.resumeFrom)
                                     : std::make_unique<FileSink>(*path);
                    r->keepPartial = options.keepPartial;
                    if (options.keepPartial) r->sink->keepOnRelease();
                    if (options.sha256) {
                        r->hash.emplace();
                        if (resume) feedFile(*r->hash, pathFromUtf8(*path), options.resumeFrom);
                    }
                }
                auto* req = r.get();
                r->transfer = std::make_unique<detail::CurlTransfer>(
                    url, options, [req](const char* p, std::size_t n) -> std::size_t {
                        return req->take(p, n) ? n : 0;  // 0 makes libcurl abort
                    });
                if (resume) {
                    r->resumeFrom = options.resumeFrom;
                    r->transfer->requestRange(options.resumeFrom, options.ifRange);
                }
                detail::FetchDriver::instance().start(*r);
                return Fetch(std::move(r));
            }
        }
        r->finish();
    } catch (const IoError& e) {
        r->finish(e);
    }
    return Fetch(std::move(r));
}

Fetch fetch(const std::string& url, const FetchOptions& options) {
    return detail::startFetch(url, options, nullptr);
}

Fetch fetch(const std::string& url) {
    static const FetchOptions defaults;
    return fetch(url, defaults);
}

Fetch fetchToFile(const std::string& url, const std::string& path, const FetchOptions& options) {
    return detail::startFetch(url, options, &path);
}

Fetch fetchToFile(const std::string& url, const std::string& path) {
    static const FetchOptions defaults;
    return fetchToFile(url, path, defaults);
}

Fetch::Fetch(std::unique_ptr<detail::FetchRequest> r) : request_(std::move(r)) {}
Fetch::Fetch(Fetch&&) noexcept = default;
Fetch& Fetch::operator=(Fetch&& o) noexcept {
    if (this != &o) {
        cancel();
        request_ = std::move(o.request_);
    }
    return *this;
}
Fetch::~Fetch() {
    cancel();
}

bool Fetch::done() const {
    return request_ && request_->done;
}

std::uint64_t Fetch::bytesReceived() const {
    if (!request_) return 0;
    if (request_->sink) return request_->sink->size();
    return request_->result.savedBytes ? request_->result.savedBytes
                                       : request_->result.bytes.size();
}

std::string Fetch::validator() const {
    if (!request_) return {};
    return request_->transfer ? request_->transfer->validator() : request_->result.validator;
}

void Fetch::cancel() {
    if (!request_) return;
    if (request_->transfer) detail::FetchDriver::instance().cancel(*request_);
    request_->sink.reset();  // a fetch into a file that will not finish leaves no piece
    request_->waiter.reset();
}

void Fetch::suspend(TaskWaiter waiter) {
    if (!request_) throw std::logic_error("awaiting a fetch that was moved from");
    Engine* e = Engine::current();
    request_->awaitedInFrame = e ? e->time().frameCount : 0;
    request_->waiter = std::move(waiter);
    if (request_->done) {
        request_->wake();
    } else {
        detail::FetchDriver::instance().hookIntoEngine();
    }
}

FetchResult Fetch::await_resume() {
    if (!request_) return {};
    return std::move(request_->result);
}

void waitForNetwork(double seconds) {
    detail::FetchDriver::instance().wait(seconds);
}

}  // namespace engine
