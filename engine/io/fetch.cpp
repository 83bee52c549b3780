#include "engine/io/fetch.h"

#include <sys/stat.h>

#include <memory>

#include "engine/core/engine.h"
#include "engine/io/encoding.h"
#include "engine/io/fetch_request.h"
#include "engine/io/file.h"
#include "engine/io/url.h"
#include "engine/io/zip_archive.h"

namespace engine {
namespace {

// The package of a simulated Android run is read entry by entry, one fetch per packaged file;
// keeping the last one open spares re-reading its directory each time. The cached archive is
// used only while the file is the same one, unchanged.
struct PackageIdentity {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime{};
    bool operator==(const PackageIdentity& o) const {
        return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
               mtime.tv_nsec == o.mtime.tv_nsec;
    }
};

std::shared_ptr<ZipArchive> openPackage(const std::string& package) {
    static std::string cachedPath;
    static PackageIdentity cachedId;
    static std::shared_ptr<ZipArchive> cached;
    struct stat st {};
    if (::stat(package.c_str(), &st) == 0) {
        const PackageIdentity id{st.st_dev, st.st_ino, st.st_size, st.st_mtim};
        if (cached && cachedPath == package && cachedId == id) return cached;
        auto zip = std::make_shared<ZipArchive>(package);
        cachedPath = package;
        cachedId = id;
        cached = zip;
        return zip;
    }
    return std::make_shared<ZipArchive>(package);  // reports the missing file
}

std::vector<std::uint8_t> readZipEntry(const std::string& package, const std::string& entry) {
    auto zip = openPackage(package);
    auto index = zip->find(entry);
    if (!index)
        throw IoError(IoErrorKind::NotFound,
                      "no entry \"" + entry + "\" in zip package " + package);
    return zip->readAll(*index);
}

}  // namespace

std::string FetchResult::text() const {
    return decodeText(bytes);
}
Image FetchResult::texture() const {
    return decodeImage(bytes);
}

// --- request --------------------------------------------------------------------------------

namespace detail {

void FetchRequest::finish() {
    done = true;
    transfer.reset();
    if (!waiter) return;
    // A request done in the frame that awaited it still resumes its task in a later frame.
    Engine* e = Engine::current();
    const bool sameFrame = !e || e->time().frameCount <= awaitedInFrame;
    scheduleWait(sameFrame ? WaitKind::NextFrame : WaitKind::Ready, std::move(*waiter));
    waiter.reset();
}

}  // namespace detail

Fetch fetch(const std::string& url, const FetchOptions& options) {
    auto r = std::make_unique<detail::FetchRequest>();
    r->result.url = url;
    try {
        const FetchSource src = parseFetchSource(url);
        switch (src.kind) {
            case FetchSource::Kind::File:
                r->result.bytes = readFile(src.path);
                break;
            case FetchSource::Kind::ZipEntry:
                r->result.bytes = readZipEntry(src.path, src.entry);
                break;
            case FetchSource::Kind::Http: {
                auto* req = r.get();
                r->transfer = std::make_unique<detail::CurlTransfer>(
                    url, options, [req](const char* p, std::size_t n) {
                        req->result.bytes.insert(req->result.bytes.end(), p, p + n);
                        return n;
                    });
                detail::FetchDriver::instance().start(*r);
                return Fetch(std::move(r));
            }
        }
    } catch (const IoError& e) {
        r->result.error = e.what();
        r->result.errorKind = e.kind();
    }
    r->done = true;
    return Fetch(std::move(r));
}

Fetch fetch(const std::string& url) {
    static const FetchOptions defaults;
    return fetch(url, defaults);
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
    return request_ ? request_->result.bytes.size() : 0;
}

void Fetch::cancel() {
    if (!request_) return;
    if (request_->transfer) detail::FetchDriver::instance().cancel(*request_);
    request_->waiter.reset();
}

void Fetch::suspend(TaskWaiter waiter) {
    if (!request_) throw std::logic_error("awaiting a fetch that was moved from");
    Engine* e = Engine::current();
    request_->awaitedInFrame = e ? e->time().frameCount : 0;
    request_->waiter = std::move(waiter);
    if (request_->done) {
        request_->finish();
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
