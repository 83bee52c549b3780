/*
 * Runs an update from check to switch, on top of the store that holds releases on disk. Check
 * fetches and verifies a manifest in a task and keeps an acceptable newer one as pending; Apply
 * downloads that release, or finds it already whole, and finishApply commits it. One busy flag
 * covers both operations, and each clears it before reporting. Boot and Confirm pass the
 * first-start protocol on to the store.
 */
#include "src/update/hot_update.h"

#include "engine/core/log.h"
#include "engine/io/fetch.h"
#include "engine/platform/utf8_path.h"
#include "src/provision/file_loader_manager.h"
#include "src/update/version.h"

namespace Ambrel::update {

namespace {

// A served manifest is a few hundred bytes a file; more than this is no manifest.
constexpr std::uint64_t kMaxServedManifest = std::uint64_t(32) << 20;

}  // namespace

HotUpdate::HotUpdate(std::string root, std::string baseVersion)
    : store_(engine::pathFromUtf8(root), std::move(baseVersion)) {}

// Stops a running download, whose callbacks hold only weak references and so do not keep this
// object alive.
HotUpdate::~HotUpdate() {
    if (download_) download_->stop();
}

engine::Component& HotUpdate::runner() {
    return findTaskRunner(mono);
}

void HotUpdate::AddKey(const std::string& id, const std::string& publicKey) {
    keys_.add(id, publicKey);
}

// The store does the rollback itself; this only turns its result into a message that lastFailure()
// can return later.
void HotUpdate::Boot() {
    store_.boot();
    if (!store_.rolledBackFrom().empty()) {
        lastFailure_ = "version " + store_.rolledBackFrom() +
                       " did not complete its first start; back on " + store_.installedVersion();
        engine::messageLog::warning("hot update: " + lastFailure_);
    }
}

void HotUpdate::Confirm() {
    store_.confirm();
}

std::string HotUpdate::refusal(const Manifest& m) const {
    if (!m.minShell.empty() && compareVersions(m.minShell, kShellVersion) > 0)
        return "version " + m.version + " needs shell " + m.minShell + " or later (this is " +
               kShellVersion + ")";
    if (store_.hasFailed(m.version))
        return "version " + m.version + " failed its first start here before";
    if (compareVersions(m.version, store_.installedVersion()) < 0)
        return "version " + m.version + " is older than the installed " +
               store_.installedVersion() + " (an old manifest served again?)";
    return {};
}

void HotUpdate::Check(const std::string& url, CheckDone done) {
    if (busy_) throw UpdateError("an update is already running");
    // Looked up before busy_ is set, so an exception from here does not leave the object marked
    // busy.
    engine::Component& m = runner();
    busy_ = true;
    // Forgets the earlier find at once: if this check fails or is refused, Apply has nothing left
    // to install.
    pending_.reset();
    m.startTask(checkTask(shared_from_this(), url, std::move(done)));
}

// Static, with its arguments by value, because the coroutine outlives the call to Check. The
// shared_ptr in its frame keeps the object alive across the await.
engine::Task HotUpdate::checkTask(std::shared_ptr<HotUpdate> self, std::string url,
                                  CheckDone done) {
    engine::FetchOptions o = self->settings.fetch;
    // The limit is set on a copy, so the downloads made with settings keep their own.
    o.maxBytes = kMaxServedManifest;
    engine::FetchResult r = co_await engine::fetch(url, o);
    // Cleared before done is called, so the callback may start Apply or another Check directly.
    self->busy_ = false;
    std::string status, text;
    if (!r.ok()) {
        status = "failed";
        text = "cannot fetch the manifest: " + r.error;
    } else {
        try {
            Manifest m = openSignedManifest(
                std::string_view(reinterpret_cast<const char*>(r.bytes.data()), r.bytes.size()),
                self->keys_);
            if (std::string why = self->refusal(m); !why.empty()) {
                status = "refused";
                text = why;
            } else if (compareVersions(m.version, self->store_.installedVersion()) == 0) {
                status = "uptodate";
                text = m.version;
            } else {
                status = "available";
                text = m.version;
                // Keeps everything up to the last slash: "host/rel/manifest.json" gives
                // "host/rel/". With no slash, rfind returns npos, adding 1 wraps to 0, and the
                // base is empty.
                self->pendingBase_ = url.substr(0, url.rfind('/') + 1);
                self->pending_ = std::move(m);
            }
        } catch (const UpdateError& e) {
            status = "refused";
            text = e.what();
        }
    }
    if (status == "refused" || status == "failed") self->lastFailure_ = text;
    if (done) done(status, text);
}

void HotUpdate::Apply(Progress progress, ApplyDone done) {
    if (busy_) throw UpdateError("an update is already running");
    if (!pending_) throw UpdateError("no release to apply: Check found none");
    engine::Component& m = runner();
    // The release is already in versions/, so nothing is downloaded: progress is never called, and
    // done runs before Apply returns.
    if (store_.hasRelease(pending_->version)) {
        busy_ = true;
        finishApply(done, std::nullopt);
        return;
    }
    const auto staging = store_.prepareStaging(*pending_);
    // Weak: the download is held by this object, and must not keep it alive in turn.
    std::weak_ptr<HotUpdate> weak = weak_from_this();
    // Tells the download whether the current release holds a file with the same path and SHA-256.
    // It answers no once this object is gone.
    auto reusable = [weak](const ManifestFile& f) {
        auto self = weak.lock();
        auto h = self ? self->store_.currentHashOf(f.path) : std::nullopt;
        return h && *h == f.sha256;
    };
    download_ = std::make_shared<ReleaseDownload>(
        *pending_, pendingBase_, staging, settings, store_.currentFilesDir(), reusable,
        std::move(progress), [weak, done](std::optional<std::string> error) {
            if (auto self = weak.lock()) self->finishApply(done, error);
        });
    // Set only after staging and the download object exist, so an exception from either leaves the
    // object free for another try.
    busy_ = true;
    download_->start(m);
}

void HotUpdate::finishApply(const ApplyDone& done, std::optional<std::string> error) {
    // Copied first, because pending_ is reset after the commit and the version is still needed for
    // the report.
    std::string version = pending_ ? pending_->version : std::string();
    if (!error) {
        try {
            // Removes the download's working folders so they do not move into versions/ with the
            // release. Errors are ignored; for a release that was already whole there may be no
            // staging folder.
            std::error_code ec;
            const auto staged = store_.root() / "staging" / version;
            std::filesystem::remove_all(staged / "partial", ec);
            std::filesystem::remove_all(staged / "validators", ec);
            store_.commit(*pending_);
            pending_.reset();
        } catch (const std::exception& e) {
            error = std::string("cannot switch to version ") + version + ": " + e.what();
        }
    }
    // The state is settled before done runs, so the callback may start another operation. After a
    // failure pending_ is still set, and Apply can be called again without a new Check.
    busy_ = false;
    download_.reset();
    if (error) lastFailure_ = *error;
    if (done) done(!error, error ? *error : version);
}

}  // namespace Ambrel::update
