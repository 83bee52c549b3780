/*
 * Keeps releases in folders and a small JSON pointer that says which one is current. The
 * constructor reads the pointer; boot then moves it through the first-start states or rolls it
 * back, and confirm ends the trial. An update goes through prepareStaging, then commit, which
 * flushes the files, renames the folder and only then replaces the pointer. The pointer in memory
 * is a copy of the one on disk, and the current manifest's file list is reloaded whenever boot or
 * commit changes it.
 */
#include "src/update/install_store.h"

#include <fcntl.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/log.h"
#include "engine/platform/utf8_path.h"
#include "src/update/version.h"

namespace Ambrel::update {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A missing file and an empty one both give an empty string, so callers cannot tell them apart.
std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return {};
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// What a crash must not lose has to be on the disk, not only in the system's cache, before
// the rename that makes it count.
void syncFile(const fs::path& p) {
#ifndef _WIN32
    // A read-only open works for a folder too, which is how writePointer and commit flush a
    // rename. A path that cannot be opened is skipped without an error.
    const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
#else
    (void)p;  // Windows' rename of a written file is ordered after its data by the system
#endif
}

// Every staged file at once: cheaper than one flush per file for a release of thousands.
void syncTree(const fs::path& p) {
#if defined(__linux__)
    // The descriptor only selects the filesystem: syncfs flushes all of it, not just this folder.
    const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC | O_DIRECTORY);
    if (fd < 0) return;
    ::syncfs(fd);
    ::close(fd);
#elif !defined(_WIN32)
    (void)p;
    ::sync();
#else
    (void)p;
#endif
}

// Reports a failure in the log instead of throwing, so cleanup cannot break off a boot or a
// commit. A path that does not exist is not an error.
void removeQuietly(const fs::path& p) {
    std::error_code ec;
    fs::remove_all(p, ec);
    if (ec)
        engine::messageLog::warning("hot update: cannot remove " + engine::utf8FromPath(p) + ": " +
                                    ec.message());
}

}  // namespace

InstallStore::InstallStore(fs::path root, std::string baseVersion)
    : root_(std::move(root)), base_(std::move(baseVersion)) {
    if (!isVersion(base_))
        throw UpdateError("the installed version \"" + base_ + "\" is not dotted numbers");
    fs::create_directories(root_);
    // Only reads the pointer; rolling back and marking a first start wait for boot.
    current_ = readPointer();
    loadCurrentManifest();
}

fs::path InstallStore::releaseDir(const std::string& version) const {
    return root_ / "versions" / version;
}

// Ends with a slash, so a relative file path can be appended directly.
std::string InstallStore::currentFilesDir() const {
    if (current_.version == base_) return {};
    return engine::genericUtf8FromPath(releaseDir(current_.version) / "files") + "/";
}

bool InstallStore::hasFailed(const std::string& version) const {
    for (const auto& v : current_.failed)
        if (v == version) return true;
    return false;
}

// Starts from the base version in state "good" and fills in the stored release only when all
// checks pass. The failed list is read before the later checks, so falling back to the package
// does not forget which versions failed.
InstallStore::Pointer InstallStore::readPointer() const {
    Pointer p;
    p.version = base_;
    const std::string text = readAll(root_ / "current.json");
    if (text.empty()) return p;
    // With exceptions off, bad JSON gives a discarded value. The is_object test must come before
    // str looks inside it.
    json j = json::parse(text, nullptr, false);
    auto str = [&](const char* k) {
        auto it = j.find(k);
        return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    if (!j.is_object() || !isVersion(str("version"))) {
        engine::messageLog::warning("hot update: " + engine::utf8FromPath(root_ / "current.json") +
                                    " is unreadable; the package's own files are used");
        return p;
    }
    if (auto f = j.find("failed"); f != j.end() && f->is_array())
        for (const auto& v : *f)
            if (v.is_string()) p.failed.push_back(v.get<std::string>());
    // A release no newer than the package (the package itself was updated) is left behind.
    if (compareVersions(str("version"), base_) <= 0) return p;
    // The manifest is written before a release folder is renamed into versions/, so its presence
    // stands for a whole release.
    if (!fs::is_regular_file(releaseDir(str("version")) / "manifest.json")) {
        engine::messageLog::warning("hot update: release " + str("version") +
                                    " is missing; the package's own files are used");
        return p;
    }
    p.version = str("version");
    p.previous = str("previous");
    p.state = str("state");
    return p;
}

// Writes a temporary file beside the target and renames it over current.json, so a reader finds
// the old content or the new, not half of one.
void InstallStore::writePointer(const Pointer& p) {
    json j = {
        {"version", p.version}, {"previous", p.previous}, {"state", p.state}, {"failed", p.failed}};
    const fs::path target = root_ / "current.json", temp = root_ / "current.json.new";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << j.dump(1) << "\n";
        out.flush();
        if (!out) throw UpdateError("cannot write " + engine::utf8FromPath(temp));
    }
    // The data must reach the disk before the rename, or a crash could leave current.json naming
    // content that was lost. Flushing the folder afterwards makes the rename itself last.
    syncFile(temp);
    fs::rename(temp, target);
    syncFile(root_);
}

void InstallStore::loadCurrentManifest() {
    currentFiles_.clear();
    if (current_.version == base_) return;
    try {
        currentFiles_ =
            parseManifest(readAll(releaseDir(current_.version) / "manifest.json")).files;
    } catch (const UpdateError&) {
        // Only a hint for reusing unchanged files; every file is fetched then.
    }
}

void InstallStore::boot() {
    // Read again from disk, not taken from current_, so the decision rests on what earlier starts
    // recorded.
    Pointer p = readPointer();
    rolledBackFrom_.clear();
    if (p.state == "trying") {
        // The start that took this release never confirmed it.
        rolledBackFrom_ = p.version;
        Pointer back;
        // Goes back to the previous release only if it is newer than the package and its folder
        // exists. With base 1.0.0 and 1.2.0 still "trying", previous 1.1.0 gives 1.1.0; previous
        // 1.0.0, or a missing folder, gives the base. The new pointer's state is "good" by
        // default, so the older release is not put on trial again.
        back.version = p.previous.empty() || compareVersions(p.previous, base_) <= 0 ||
                               !fs::is_directory(releaseDir(p.previous))
                           ? base_
                           : p.previous;
        back.failed = p.failed;
        back.failed.push_back(p.version);
        // The pointer moves before the folder goes. After a crash between the two, the pointer
        // already names the older release, and clearLeftovers removes the folder because its
        // version is in the failed list.
        writePointer(back);
        removeQuietly(releaseDir(p.version));
        p = back;
    } else if (p.state == "new") {
        // Recorded on disk before the game's scripts run, so a crash during this start is noticed
        // by the next one.
        p.state = "trying";
        writePointer(p);
    }
    // Must precede clearLeftovers, which judges folders by current_ and its failed list.
    current_ = p;
    loadCurrentManifest();
    clearLeftovers();
}

void InstallStore::confirm() {
    // A release committed during this run is still "new", so confirming does nothing until a later
    // boot has marked it "trying".
    if (current_.state != "trying") return;
    const std::string previous = current_.previous;
    current_.state = "good";
    current_.previous.clear();
    writePointer(current_);
    // Deleted only after the pointer no longer needs it for a rollback. If the previous version
    // was the package's own, there is normally no folder and nothing happens.
    if (!previous.empty() && previous != current_.version) removeQuietly(releaseDir(previous));
}

void InstallStore::clearLeftovers() {
    std::error_code ec;
    // With 1.2.0 current and 1.1.0 previous, versions/1.3.0 stays unless it has failed, while
    // versions/1.0.5 goes. A name that is not a version goes too.
    auto keep = [&](const std::string& name) {
        if (name == current_.version || name == current_.previous) return true;
        // A whole release newer than the current one was cut off before its switch; an
        // apply of it picks it up.
        return isVersion(name) && compareVersions(name, current_.version) > 0 && !hasFailed(name);
    };
    for (const char* folder : {"versions", "staging"}) {
        const fs::path dir = root_ / folder;
        if (!fs::is_directory(dir, ec)) continue;
        for (const auto& e : fs::directory_iterator(dir, ec)) {
            const std::string name = engine::utf8FromPath(e.path().filename());
            // Staging for the current version is also dropped, since that release already counts
            // as installed.
            if (std::string(folder) == "staging" ? !keep(name) || name == current_.version
                                                 : !keep(name))
                removeQuietly(e.path());
        }
    }
}

// Leaves this version's own folder and its contents in place, which lets an interrupted download
// resume.
fs::path InstallStore::prepareStaging(const Manifest& m) {
    const fs::path staging = root_ / "staging";
    std::error_code ec;
    if (fs::is_directory(staging, ec))
        for (const auto& e : fs::directory_iterator(staging, ec))
            if (e.path().filename() != m.version) removeQuietly(e.path());
    const fs::path dir = staging / m.version;
    fs::create_directories(dir / "files");
    return dir;
}

bool InstallStore::hasRelease(const std::string& version) const {
    return fs::is_regular_file(releaseDir(version) / "manifest.json");
}

std::optional<std::string> InstallStore::currentHashOf(const std::string& path) const {
    for (const auto& f : currentFiles_)
        if (f.path == path) return f.sha256;
    return std::nullopt;
}

// Each step leaves something a later start can use. Before the folder rename the release is still
// staging; after it, hasRelease is true and a repeated commit skips straight to the pointer.
void InstallStore::commit(const Manifest& m) {
    const fs::path release = releaseDir(m.version);
    if (!hasRelease(m.version)) {
        const fs::path staged = root_ / "staging" / m.version;
        {
            std::ofstream out(staged / "manifest.json", std::ios::binary | std::ios::trunc);
            out << m.text;
            out.flush();
            if (!out)
                throw UpdateError("cannot write " + engine::utf8FromPath(staged / "manifest.json"));
        }
        // The whole staged tree is flushed before the rename, because a folder under versions/
        // with a manifest is taken as complete without checking its files again.
        syncTree(staged);
        // A rename cannot replace a folder that has content, so any remainder without a manifest
        // is cleared first.
        removeQuietly(release);  // a piece of an earlier attempt, never current
        fs::create_directories(release.parent_path());
        fs::rename(staged, release);
        syncFile(release.parent_path());
    }
    Pointer p;
    p.version = m.version;
    // Kept as the release to return to if the first start of this one is not confirmed.
    p.previous = current_.version;
    p.state = "new";
    p.failed = current_.failed;
    // Memory follows only after the disk: if writing throws, current_ still names the old release.
    writePointer(p);
    current_ = p;
    loadCurrentManifest();
}

}  // namespace Ambrel::update
