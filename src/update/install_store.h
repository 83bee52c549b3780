#pragma once
// Where hot-update releases live on disk, and the one step that makes a release current.
//
//   <root>/versions/<version>/files/...      a release, whole and verified; never changed
//   <root>/versions/<version>/manifest.json  the manifest it was checked against
//   <root>/staging/<version>/files/...       a release while it downloads (resumed after a crash)
//   <root>/current.json                      which release is current: replaced by a rename
//
// A release is staged in full, then its folder is renamed into versions/, then current.json is
// replaced by a rename: a crash at any moment leaves current.json naming the old release or the
// new one, and whichever it names is whole. The package's own files are the release of the
// base version (no folder).
//
// First runs: a release just switched to is "new". The first start that boots on it marks it
// "trying", and the game confirms it once its start-up has succeeded ("good"). A start that
// finds it still "trying" (the start before it failed or crashed) goes back to the previous
// release, which was kept for this, and never takes that version again.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "src/update/manifest.h"

namespace Ambrel::update {

class InstallStore {
  public:
    // `root` is a folder of its own (made when missing); `baseVersion` the package's version.
    InstallStore(std::filesystem::path root, std::string baseVersion);

    // Once per start, before the game's scripts load: rolls back a release whose first start
    // failed, marks a new one as trying, and clears what crashes and older releases left.
    void boot();
    // The game started on the current release: it is kept, and the one before it goes.
    void confirm();

    const std::string& installedVersion() const { return current_.version; }
    // The files of the current release; empty when it is the package's own.
    std::string currentFilesDir() const;
    // The version whose first start failed at the last boot, else empty.
    const std::string& rolledBackFrom() const { return rolledBackFrom_; }
    bool hasFailed(const std::string& version) const;

    // A staging folder for `m`'s version, with its files/ folder; other versions' staging goes.
    std::filesystem::path prepareStaging(const Manifest& m);
    // Whether `version` is already whole under versions/ (a crash came before the switch).
    bool hasRelease(const std::string& version) const;
    // The SHA-256 the current release's manifest gives `path`, if it is there.
    std::optional<std::string> currentHashOf(const std::string& path) const;
    // Makes the staged (or already whole) release of `m` current.
    void commit(const Manifest& m);

    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path releaseDir(const std::string& version) const;

  private:
    struct Pointer {
        std::string version;   // the base version when no release is current
        std::string previous;  // kept until the current one has started once; may be the base
        std::string state = "good";
        std::vector<std::string> failed;
    };
    Pointer readPointer() const;
    void writePointer(const Pointer& p);
    void loadCurrentManifest();
    void clearLeftovers();

    std::filesystem::path root_;
    std::string base_;
    Pointer current_;
    std::string rolledBackFrom_;
    std::vector<ManifestFile> currentFiles_;
};

}  // namespace Ambrel::update
