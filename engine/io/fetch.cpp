#include "engine/io/fetch.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include "engine/core/engine.h"
#include "engine/io/encoding.h"
#include "engine/io/fetch_request.h"
#include "engine/io/url.h"
#include "engine/io/zip_archive.h"

namespace engine {
namespace {

std::vector<std::uint8_t> readFile(const std::string& path) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec))
        throw IoError(IoErrorKind::Read, "is a directory, not a file: " + path);
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        const int e = errno;
        throw IoError(
            e == ENOENT || e == ENOTDIR ? IoErrorKind::NotFound : IoErrorKind::Read,
            (e == ENOENT || e == ENOTDIR ? "file not found: " : "cannot open file: ") + path +
                (e == ENOENT || e == ENOTDIR ? "" : std::string(" (") + std::strerror(e) + ")"));
    }
    std::vector<std::uint8_t> bytes;
    in.seekg(0, std::ios::end);
    if (const auto size = in.tellg(); size > 0) bytes.reserve(static_cast<std::size_t>(size));
    in.seekg(0);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) throw IoError(IoErrorKind::Read, "cannot read file: " + path);
    return bytes;
}

std::vector<std::uint8_t> readZipEntry(const std::string& package, const std::string& entry) {
    ZipArchive zip(package);
    auto index = zip.find(entry);
    if (!index)
        throw IoError(IoErrorKind::NotFound,
                      "no entry \"" + entry + "\" in zip package " + package);
    return zip.readAll(*index);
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
