/*
 * Brings the files of a manifest into the staging folder with several workers that share one list.
 * start launches a ticker and the workers; each worker takes the next index from next_, runs
 * fetchFile for it and adds its size to placed_. The ticker reads active_ each frame to save
 * validators and report progress. The run ends in finishIfDone when the last worker finds no more
 * files, or in fail at the first error. Both set over_, which keeps onDone_ from being called
 * twice.
 */
#include "src/update/release_download.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <sstream>

#include "engine/io/digest.h"
#include "engine/platform/utf8_path.h"

namespace Ambrel::update {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as empty, which fetchFile treats as having no validator.
std::string readSmall(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    if (in) s << in.rdbuf();
    return s.str();
}

// What another attempt may mend: the network and a server that is busy for now, not a
// missing file or a refused certificate.
bool worthRetrying(const engine::FetchResult& r) {
    using K = engine::IoErrorKind;
    // A 503 or 429 is tried again, a 404 is not. A 416 is not listed because fetchFile deals with
    // it before asking here.
    switch (r.errorKind) {
        case K::TimedOut:
        case K::Read:
        case K::ConnectFailed:
        case K::Other:
            return true;
        case K::HttpStatus:
            return r.httpStatus >= 500 || r.httpStatus == 408 || r.httpStatus == 429;
        default:
            return false;
    }
}

}  // namespace

ReleaseDownload::ReleaseDownload(Manifest manifest, std::string baseUrl, fs::path staging,
                                 DownloadSettings settings, std::string reuseFrom,
                                 std::function<bool(const ManifestFile&)> reusable,
                                 ProgressFn onProgress, DoneFn onDone)
    : manifest_(std::move(manifest)),
      baseUrl_(std::move(baseUrl)),
      staging_(std::move(staging)),
      settings_(std::move(settings)),
      reuseFrom_(std::move(reuseFrom)),
      reusable_(std::move(reusable)),
      onProgress_(std::move(onProgress)),
      onDone_(std::move(onDone)) {
    // With no workers nothing would ever reach finishIfDone, so at least one is needed.
    settings_.parallel = std::max(1, settings_.parallel);
    settings_.attempts = std::max(1, settings_.attempts);
    // Forced on whatever the caller set: resuming needs the partial file to survive a failure, and
    // fetchFile compares the digest in the result.
    settings_.fetch.keepPartial = true;
    settings_.fetch.sha256 = true;
}

// No separator is added, so the base must bring its own slash. "a b.lua" becomes "a%20b.lua".
// Reading the path as unsigned char keeps c >> 4 within the 16 digits for bytes above 127.
std::string ReleaseDownload::fileUrl(const std::string& base, const std::string& path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string url = base;
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~' || c == '/') {
            url += char(c);
        } else {
            url += '%';
            url += kHex[c >> 4];
            url += kHex[c & 15];
        }
    }
    return url;
}

// The three folders mirror the release's paths, so a file under way and its validator never share
// a name with a finished file.
fs::path ReleaseDownload::finalPath(const ManifestFile& f) const {
    return staging_ / "files" / engine::pathFromUtf8(f.path);
}
fs::path ReleaseDownload::partialPath(const ManifestFile& f) const {
    return staging_ / "partial" / engine::pathFromUtf8(f.path);
}
fs::path ReleaseDownload::validatorPath(const ManifestFile& f) const {
    return staging_ / "validators" / engine::pathFromUtf8(f.path);
}

void ReleaseDownload::start(engine::Component& runner) {
    // Files already staged by an earlier run count as done from the start.
    auto self = shared_from_this();
    // The slots must exist before any worker runs, since fetchFile writes to active_[slot].
    // Likewise working_ starts at the full count, so that a worker ending early cannot bring it to
    // zero while others are still to start.
    active_.resize(std::size_t(settings_.parallel));
    working_ = settings_.parallel;
    tasks_.push_back(runner.startTask(ticker(self)));
    for (int i = 0; i < settings_.parallel && !over_; ++i)
        tasks_.push_back(runner.startTask(worker(self, std::size_t(i))));
}

// Ends the run without calling onDone_.
void ReleaseDownload::stop() {
    over_ = true;
    for (auto& t : tasks_) t.stop();
    tasks_.clear();
}

void ReleaseDownload::report() {
    DownloadProgress p;
    p.total = manifest_.totalBytes();
    p.done = placed_;
    // A running file counts for at most its size in the manifest, so a server sending too much
    // cannot push the progress past the total.
    for (const auto& a : active_)
        if (a.fetch) p.done += std::min<std::uint64_t>(a.fetch->bytesReceived(), a.file->size);
    p.current = current_;
    // The ticker calls this every frame; the callback hears only of changes in the bytes or the
    // current file.
    if (reported_ && reported_->done == p.done && reported_->current == p.current) return;
    reported_ = p;
    if (onProgress_) onProgress_(p);
}

void ReleaseDownload::keepValidator(const ManifestFile& f, const std::string& validator) {
    const fs::path p = validatorPath(f);
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc) << validator;
}

engine::Task ReleaseDownload::ticker(std::shared_ptr<ReleaseDownload> self) {
    while (!self->over_) {
        // A validator goes to disk as soon as the headers bring it: a kill in the middle of
        // the body can then be resumed.
        for (auto& a : self->active_) {
            if (!a.fetch) continue;
            std::string v = a.fetch->validator();
            // Comparing with the last one written keeps this to one write per new validator
            // instead of one per frame.
            if (!v.empty() && v != a.validator) {
                self->keepValidator(*a.file, v);
                a.validator = std::move(v);
            }
        }
        self->report();
        co_await engine::nextFrame();
    }
}

// Returns true when the file stands under its final name without any transfer. A failed link or
// copy is no error; the file is then fetched.
bool ReleaseDownload::placeWithoutFetch(const ManifestFile& f) {
    const fs::path target = finalPath(f);
    std::error_code ec;
    // Only a verified file ever takes its final name.
    if (fs::is_regular_file(target, ec)) return true;
    fs::create_directories(target.parent_path());
    if (!reuseFrom_.empty() && reusable_ && reusable_(f)) {
        const fs::path from = engine::pathFromUtf8(reuseFrom_) / engine::pathFromUtf8(f.path);
        // Releases are never changed once whole, so one copy on disk can serve both.
        fs::create_hard_link(from, target, ec);
        // A hard link can fail, for instance across volumes. The copy is made under another name
        // and renamed when complete, so a copy cut short is never taken for a finished file.
        if (ec) {
            ec.clear();
            fs::path copy = target;
            copy += ".copy";
            fs::copy_file(from, copy, fs::copy_options::overwrite_existing, ec);
            if (!ec) fs::rename(copy, target, ec);
        }
        if (!ec) return true;
    }
    if (f.size == 0 && f.sha256 == engine::toHex(engine::sha256(""))) {
        std::ofstream(target, std::ios::binary | std::ios::trunc);
        return true;
    }
    return false;
}

engine::Task ReleaseDownload::fetchFile(std::size_t slot, const ManifestFile& f) {
    if (placeWithoutFetch(f)) co_return;
    const fs::path part = partialPath(f), target = finalPath(f), valid = validatorPath(f);
    fs::create_directories(part.parent_path());
    auto dropPartial = [&] {
        std::error_code ec;
        fs::remove(part, ec);
        fs::remove(valid, ec);
    };
    bool refetched = false;  // after a digest that did not match
    std::string lastError;
    for (int attempt = 1;;) {
        std::error_code ec;
        std::uint64_t have = fs::is_regular_file(part, ec) ? fs::file_size(part, ec) : 0;
        std::string validator = have ? readSmall(valid) : std::string();
        // A partial file is useful only as a verifiable beginning. For a file of 812 bytes, 900 on
        // disk are dropped, and so are 300 without a validator; 300 with one resume at byte 300.
        if (have > f.size || (have > 0 && validator.empty())) {
            dropPartial();
            have = 0;
        }
        if (have == f.size && have > 0) {
            // Whole already (the run before ended between the last byte and the rename).
            if (engine::toHex(engine::sha256File(part)) == f.sha256) {
                fs::rename(part, target);
                fs::remove(valid, ec);
                co_return;
            }
            dropPartial();
            have = 0;
        }
        engine::FetchOptions o = settings_.fetch;
        // The validator goes along with the offset so that a server whose file has changed can
        // send all of it, rather than a tail that does not fit the bytes held.
        o.resumeFrom = have;
        o.ifRange = validator;
        current_ = f.path;
        engine::Fetch fetch =
            engine::fetchToFile(fileUrl(baseUrl_, f.path), engine::utf8FromPath(part), o);
        active_[slot] = Active{&fetch, &f, validator};
        engine::FetchResult r = co_await fetch;
        // Cleared right after the wait because the slot points at the local fetch, which report
        // and the ticker would otherwise read after its end.
        active_[slot] = Active{};
        if (r.ok()) {
            if (r.savedBytes == f.size && r.sha256 == f.sha256) {
                fs::rename(part, target);
                fs::remove(valid, ec);
                co_return;
            }
            dropPartial();
            lastError = f.path + ": " + std::to_string(r.savedBytes) + " bytes with SHA-256 " +
                        r.sha256 + ", the manifest says " + std::to_string(f.size) +
                        " bytes with " + f.sha256;
            // A mismatch has its own allowance of one refetch: continue leaves attempt unchanged
            // and skips the back-off.
            if (refetched) throw UpdateError("wrong file from the server: " + lastError);
            refetched = true;
            continue;
        }
        if (!r.validator.empty() && fs::is_regular_file(part, ec)) keepValidator(f, r.validator);
        // Without the partial file the next try starts at byte 0. It still counts as an attempt
        // and waits like other failures.
        if (r.httpStatus == 416) {  // the range asked for is past the server's end
            dropPartial();
        } else if (!worthRetrying(r)) {
            throw UpdateError("cannot download " + f.path + ": " + r.error);
        }
        lastError = r.error;
        if (attempt >= settings_.attempts)
            throw UpdateError("gave up on " + f.path + " after " + std::to_string(attempt) +
                              " attempts: " + lastError);
        // With the default settings the waits are 0.5, 1, 2 and 4 seconds, and the fifth failure
        // gives up above. The exponent uses attempt before it is raised.
        const double wait =
            std::min(settings_.backoffCap, settings_.backoff * std::pow(2.0, attempt - 1));
        ++attempt;
        co_await engine::waitSeconds(wait);
    }
}

// The shared_ptr parameter lives in the coroutine's frame and keeps the download alive while the
// task exists.
engine::Task ReleaseDownload::worker(std::shared_ptr<ReleaseDownload> self, std::size_t slot) {
    while (!self->over_ && self->next_ < self->manifest_.files.size()) {
        // The index is taken and advanced with no co_await between, so no two workers get the same
        // file. The reference stays good because manifest_ is not changed during the run.
        const ManifestFile& f = self->manifest_.files[self->next_++];
        // The message is carried out of the handler, so fail, which stops all tasks, runs after
        // the exception is done with.
        std::optional<std::string> error;
        try {
            co_await self->fetchFile(slot, f);
            self->placed_ += f.size;
        } catch (const std::exception& e) {
            error = e.what();
        }
        if (error) {
            self->fail(*error);
            co_return;
        }
    }
    --self->working_;
    self->finishIfDone();
}

// Only the first failure is told. self holds the object while clearing the tasks may drop the
// other references to it, and onDone_ comes last, when the state is settled.
void ReleaseDownload::fail(std::string error) {
    if (over_) return;
    over_ = true;
    // The other workers stop where they are; their partial files stay for the next run.
    auto self = shared_from_this();
    for (auto& t : tasks_) t.stop();
    tasks_.clear();
    if (onDone_) onDone_(std::move(error));
}

void ReleaseDownload::finishIfDone() {
    if (over_ || working_ > 0) return;
    // Must come before the tasks end, so that the last progress told includes every file. An empty
    // file list also arrives here, as a success.
    report();
    over_ = true;
    auto self = shared_from_this();
    for (auto& t : tasks_) t.stop();
    tasks_.clear();
    if (onDone_) onDone_(std::nullopt);
}

}  // namespace Ambrel::update
