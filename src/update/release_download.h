#pragma once
// Downloads the files of one release into its staging folder, several at once, so that a bad
// network costs time and not bytes:
// - a file cut off keeps what arrived and goes on from there with a range request, also after
//   the player was killed (the server's validator for the file is kept beside it);
// - time-outs, resets and 5xx answers are tried again after a back-off that doubles up to a
//   cap, and the last failure is told once the attempts are spent;
// - each file's SHA-256 is computed as it streams; a file that does not match is deleted and
//   fetched once more from its start, and a second mismatch fails the release;
// - a file the current release already holds with the same digest is linked, not fetched.
// Progress is in bytes over the whole release. Everything runs in frame tasks of one component.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/task.h"
#include "engine/io/fetch.h"
#include "src/update/manifest.h"

namespace Ambrel::update {

struct DownloadSettings {
    int parallel = 4;            // files in flight at once
    int attempts = 5;            // per file, the first included
    double backoff = 0.5;        // seconds of game time before the first retry
    double backoffCap = 8;       // the longest wait between two attempts
    engine::FetchOptions fetch;  // time-outs, low-speed limit, deadline, CA file
};

struct DownloadProgress {
    std::uint64_t done = 0;   // bytes in place, the running files' partial bytes included
    std::uint64_t total = 0;  // of the whole release
    std::string current;      // the file that started last
};

class ReleaseDownload : public std::enable_shared_from_this<ReleaseDownload> {
  public:
    using ProgressFn = std::function<void(const DownloadProgress&)>;
    // nullopt when every file is in and verified, else why not.
    using DoneFn = std::function<void(std::optional<std::string> error)>;

    // `staging` holds files/ (finished files), partial/ and validators/ (files under way).
    // `reuseFrom` is the current release's files folder ("" for none) and `reusable` says
    // whether its copy of a path has the digest asked.
    ReleaseDownload(Manifest manifest, std::string baseUrl, std::filesystem::path staging,
                    DownloadSettings settings, std::string reuseFrom,
                    std::function<bool(const ManifestFile&)> reusable, ProgressFn onProgress,
                    DoneFn onDone);

    void start(engine::Component& runner);
    // Stops every task; what arrived stays for a later run.
    void stop();

    // The URL of a file: the base followed by its path, each byte outside the unreserved
    // set and "/" percent-encoded.
    static std::string fileUrl(const std::string& base, const std::string& path);

  private:
    struct Active {
        const engine::Fetch* fetch = nullptr;
        const ManifestFile* file = nullptr;
        std::string validator;  // the one written beside the partial file
    };

    static engine::Task worker(std::shared_ptr<ReleaseDownload> self, std::size_t slot);
    static engine::Task ticker(std::shared_ptr<ReleaseDownload> self);
    engine::Task fetchFile(std::size_t slot, const ManifestFile& f);
    bool placeWithoutFetch(const ManifestFile& f);
    void keepValidator(const ManifestFile& f, const std::string& validator);
    void fail(std::string error);
    void finishIfDone();
    void report();

    std::filesystem::path finalPath(const ManifestFile& f) const;
    std::filesystem::path partialPath(const ManifestFile& f) const;
    std::filesystem::path validatorPath(const ManifestFile& f) const;

    Manifest manifest_;
    std::string baseUrl_;
    std::filesystem::path staging_;
    DownloadSettings settings_;
    std::string reuseFrom_;
    std::function<bool(const ManifestFile&)> reusable_;
    ProgressFn onProgress_;
    DoneFn onDone_;

    std::vector<engine::TaskRef> tasks_;
    std::vector<Active> active_;
    std::size_t next_ = 0;
    int working_ = 0;
    std::uint64_t placed_ = 0;  // bytes of the files done
    std::string current_;
    std::optional<DownloadProgress> reported_;
    bool over_ = false;
};

}  // namespace Ambrel::update
