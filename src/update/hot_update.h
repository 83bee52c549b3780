#pragma once
// The scripts' hot update (`Ambrel.Update`): checks a signed manifest, downloads its release
// where the network lets it, and switches to it in one step; rolls back a release whose first
// start failed. One object per update root folder; everything runs on the main thread, the
// downloads as frame tasks of the boot driver's component (or `mono` when the scripts set it).
//
//   local up = Ambrel.Update.New(Ambrel.Util.DataPath .. "hot", "1.0.0")
//   up:AddKey("release-1", "<base64 public key>")
//   up:Boot()                      -- at start, before the game's scripts load
//   up:Check(url, function(status, text) ... end)   -- "uptodate" "available" "refused" "failed"
//   up:Apply(function(done, total, file) end, function(ok, text) end)
//   up:Confirm()                   -- once the game's start-up went well
#include <memory>
#include <optional>
#include <string>

#include <functional>
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "src/update/install_store.h"
#include "src/update/release_download.h"

namespace Ambrel::update {

class HotUpdate : public std::enable_shared_from_this<HotUpdate> {
  public:
    // (status, text) of a check; (done, total, file) of a download; (ok, text) of an apply.
    using CheckDone = std::function<void(const std::string&, const std::string&)>;
    using Progress = std::function<void(const DownloadProgress&)>;
    using ApplyDone = std::function<void(bool, const std::string&)>;

    // `baseVersion` is the version of the package's own files. Throws UpdateError for a
    // version that is not dotted numbers.
    HotUpdate(std::string root, std::string baseVersion);
    ~HotUpdate();

    engine::Ref<engine::Component> mono;
    DownloadSettings settings;

    void AddKey(const std::string& id, const std::string& publicKey);
    void Boot();
    void Confirm();
    // Fetches the served manifest at `url` and checks it; `done(status, text)` says what came
    // of it: "available" with the new version, "uptodate" with the installed one, "refused"
    // or "failed" with why. The files of a release are found beside the manifest.
    void Check(const std::string& url, CheckDone done);
    // Downloads and switches to the release the last Check found. `progress(done, total,
    // file)` in bytes, at most once a frame; `done(ok, text)`: the new version, or why not.
    void Apply(Progress progress, ApplyDone done);

    std::string installedVersion() const { return store_.installedVersion(); }
    std::string currentDir() const { return store_.currentFilesDir(); }
    const std::string& lastFailure() const { return lastFailure_; }
    const std::string& rolledBackFrom() const { return store_.rolledBackFrom(); }
    std::string availableVersion() const { return pending_ ? pending_->version : std::string(); }
    bool busy() const { return busy_; }

  private:
    static engine::Task checkTask(std::shared_ptr<HotUpdate> self, std::string url, CheckDone done);
    std::string refusal(const Manifest& m) const;
    void finishApply(const ApplyDone& done, std::optional<std::string> error);
    engine::Component& runner();

    InstallStore store_;
    KeyRing keys_;
    std::optional<Manifest> pending_;
    std::string pendingBase_;
    std::shared_ptr<ReleaseDownload> download_;
    std::string lastFailure_;
    bool busy_ = false;
};

}  // namespace Ambrel::update
