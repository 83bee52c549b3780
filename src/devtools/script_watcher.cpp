#include "src/devtools/script_watcher.h"

#ifndef _WIN32
#include <sys/inotify.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "engine/core/log.h"
#include "engine/io/copy_over.h"
#include "src/boot/driver.h"
#include "src/boot/paths/util.h"
#include "src/script/lua_manager.h"

namespace fs = std::filesystem;

namespace Ambrel::devtools {
namespace {

constexpr double kFoldersEvery = 0.5;  // game seconds between looks at which folders to watch
constexpr double kScanEvery = 0.25;    // game seconds between scans, where there are no notices

bool isScript(const fs::path& p) {
    return p.extension() == ".lua" && !p.filename().string().starts_with(".");
}

bool isDir(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(p, ec);
}

// The folder itself and every folder below it; unreadable parts are skipped. (Unused where
// inotify is missing.)
[[maybe_unused]] std::vector<fs::path> treeOf(const fs::path& dir) {
    std::vector<fs::path> out{dir};
    std::error_code ec;
    for (fs::recursive_directory_iterator
             it(dir, fs::directory_options::skip_permission_denied, ec),
         end;
         !ec && it != end; it.increment(ec))
        if (it->is_directory(ec)) out.push_back(it->path());
    return out;
}

}  // namespace

// Hears of changed scripts under a set of folders.
class ScriptWatcher::Notifier {
  public:
    virtual ~Notifier() = default;
    virtual const char* method() const = 0;
    // How late a change may be heard: the debounce waits this much longer, so that files
    // saved together but heard in two scans still reload once.
    virtual double latency() const = 0;
    // Watches these folders (those that exist; the others are tried again at the next call).
    virtual void watch(const std::vector<fs::path>& dirs, double now) = 0;
    // The scripts changed since the last call.
    virtual std::vector<fs::path> poll(double now) = 0;
};

namespace {

// Windows has no inotify: the scan below hears the changes there.
#ifndef _WIN32
class InotifyNotifier final : public ScriptWatcher::Notifier {
  public:
    static std::unique_ptr<InotifyNotifier> open() {
        int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd < 0) return nullptr;
        return std::unique_ptr<InotifyNotifier>(new InotifyNotifier(fd));
    }
    ~InotifyNotifier() override { ::close(fd_); }
    const char* method() const override { return "inotify"; }
    double latency() const override { return 0; }

    void watch(const std::vector<fs::path>& dirs, double) override {
        for (auto& d : dirs)
            if (!watchedRoots_.count(d) && isDir(d) && addTree(d)) watchedRoots_.insert(d);
    }

    std::vector<fs::path> poll(double) override {
        std::vector<fs::path> out;
        alignas(inotify_event) char buf[16384];
        for (;;) {
            ssize_t n = ::read(fd_, buf, sizeof buf);
            if (n <= 0) break;
            for (char* p = buf; p < buf + n;) {
                auto* e = reinterpret_cast<inotify_event*>(p);
                p += sizeof(inotify_event) + e->len;
                if (e->mask & IN_IGNORED) {
                    forget(e->wd);
                    continue;
                }
                auto dir = dirs_.find(e->wd);
                if (dir == dirs_.end() || e->len == 0) continue;
                fs::path full = dir->second / e->name;
                if ((e->mask & IN_ISDIR) && (e->mask & (IN_CREATE | IN_MOVED_TO))) {
                    // A folder moved or made in: watch it, and what it brought counts as changed.
                    addTree(full);
                    std::error_code ec;
                    for (fs::recursive_directory_iterator it(full, ec), end; !ec && it != end;
                         it.increment(ec))
                        if (isScript(it->path())) out.push_back(it->path());
                } else if (isScript(full)) {
                    out.push_back(full);
                }
            }
        }
        return out;
    }

  private:
    explicit InotifyNotifier(int fd) : fd_(fd) {}

    bool addTree(const fs::path& dir) {
        bool any = false;
        for (auto& d : treeOf(dir)) {
            int wd = inotify_add_watch(fd_, d.c_str(),
                                       IN_CLOSE_WRITE | IN_MODIFY | IN_MOVED_TO | IN_MOVED_FROM |
                                           IN_CREATE | IN_DELETE | IN_ONLYDIR);
            if (wd < 0) {
                engine::messageLog::warning("script watch: cannot watch " + d.string() + ": " +
                                            std::strerror(errno));
                continue;
            }
            dirs_[wd] = d;
            any = true;
        }
        return any;
    }
    void forget(int wd) {
        auto it = dirs_.find(wd);
        if (it == dirs_.end()) return;
        // A watched root that went away is tried again when it comes back.
        watchedRoots_.erase(it->second);
        dirs_.erase(it);
    }

    int fd_;
    std::map<int, fs::path> dirs_;
    std::set<fs::path> watchedRoots_;
};

#endif

class PollNotifier final : public ScriptWatcher::Notifier {
  public:
    const char* method() const override { return "poll"; }
    double latency() const override { return kScanEvery; }

    void watch(const std::vector<fs::path>& dirs, double) override {
        for (auto& d : dirs)
            // A folder is taken once it exists, as the kernel's notices take it: what a folder
            // that appears later brings along is its starting point, not a change.
            if (isDir(d) && std::find(dirs_.begin(), dirs_.end(), d) == dirs_.end()) {
                dirs_.push_back(d);
                // What is there when a folder is first seen is the starting point, not a change.
                scanInto(d, seen_);
            }
    }

    std::vector<fs::path> poll(double now) override {
        if (now < nextScan_) return {};
        nextScan_ = now + kScanEvery;
        std::map<fs::path, Stamp> current;
        for (auto& d : dirs_) scanInto(d, current);
        std::vector<fs::path> out;
        for (auto& [p, s] : current) {
            auto it = seen_.find(p);
            if (it == seen_.end() || it->second != s) out.push_back(p);
        }
        for (auto& [p, s] : seen_)
            if (!current.count(p)) out.push_back(p);
        seen_ = std::move(current);
        return out;
    }

  private:
    struct Stamp {
        std::uintmax_t size = 0;
        fs::file_time_type time;
        friend bool operator==(const Stamp&, const Stamp&) = default;
    };
    static void scanInto(const fs::path& dir, std::map<fs::path, Stamp>& out) {
        std::error_code ec;
        for (fs::recursive_directory_iterator
                 it(dir, fs::directory_options::skip_permission_denied, ec),
             end;
             !ec && it != end; it.increment(ec)) {
            if (!isScript(it->path()) || !it->is_regular_file(ec)) continue;
            Stamp s;
            s.size = it->file_size(ec);
            s.time = it->last_write_time(ec);
            out[it->path()] = s;
        }
    }

    std::vector<fs::path> dirs_;
    std::map<fs::path, Stamp> seen_;
    double nextScan_ = 0;
};

}  // namespace

ScriptWatcher::ScriptWatcher(engine::Engine& engine, WatchOptions options)
    : engine_(engine), options_(std::move(options)) {
#ifndef _WIN32
    if (!options_.forcePoll) notifier_ = InotifyNotifier::open();
#endif
    if (!notifier_) notifier_ = std::make_unique<PollNotifier>();
    phase_ = engine_.phases().join(engine::FramePhase::Events, engine::PhaseOrder::transfers + 1,
                                   "script watch", [this] { frame(); });
}

ScriptWatcher::~ScriptWatcher() = default;

const char* ScriptWatcher::method() const {
    return notifier_->method();
}

std::vector<ScriptWatcher::Root> ScriptWatcher::wantedRoots() const {
    std::vector<Root> roots;
    auto add = [&](fs::path dir, fs::path mirror) {
        dir = dir.lexically_normal();
        if (dir.has_filename() == false) dir = dir.parent_path();
        for (auto& r : roots)
            if (r.dir == dir) return;
        roots.push_back({std::move(dir), std::move(mirror)});
    };
    auto* host = LuaManager::instance.get();
    std::vector<fs::path> search;
    if (host && host->lua) search = host->lua->searchList().dirs();
    // The packaged folders, each with the search-list folder that holds its extracted copies
    // (the data directory's "lua/" and "gamelua/").
    for (const char* folder : {"lua", "gamelua"}) {
        // Util.DataPath is fixed once the script host runs; before that it is not asked, since
        // asking would fix it before the version is known.
        fs::path mirror = host ? fs::path(Util::DataPath()) / folder : fs::path();
        add(options_.package / "assets" / folder, mirror);
    }
    for (auto& s : search) add(s, {});
    return roots;
}

void ScriptWatcher::frame() {
    double now = engine_.time().time;
    if (now >= nextRootCheck_) {
        nextRootCheck_ = now + kFoldersEvery;
        roots_ = wantedRoots();
        std::vector<fs::path> dirs;
        for (auto& r : roots_) dirs.push_back(r.dir);
        notifier_->watch(dirs, now);
    }
    for (auto& f : notifier_->poll(now)) changed(f);
    if (lastChange_ >= 0 && now - lastChange_ + 1e-9 >= options_.settle + notifier_->latency())
        reload();
}

void ScriptWatcher::changed(const fs::path& file) {
    lastChange_ = engine_.time().time;
    // The notice of a copy made here is not one more change of the person's.
    if (!copies_.count(file.lexically_normal())) changedFiles_.insert(file);
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return;
    for (auto& r : roots_) {
        if (r.mirror.empty() || !isDir(r.mirror)) continue;
        // A desktop run reads the packaged folders themselves: nothing to copy.
        if (fs::equivalent(r.mirror, r.dir, ec)) continue;
        auto rel = file.lexically_relative(r.dir);
        if (rel.empty() || rel.begin()->string() == "..") continue;
        auto target = r.mirror / rel;
        fs::create_directories(target.parent_path(), ec);
        engine::copyFileOver(file, target, ec);
        if (!ec) copies_.insert(target.lexically_normal());
        if (ec)
            engine::messageLog::warning("script watch: cannot copy " + file.string() + " to " +
                                        target.string() + ": " + ec.message());
    }
}

void ScriptWatcher::reload() {
    std::string names;
    std::size_t n = 0;
    for (auto& f : changedFiles_) {
        if (n++ < 4) names += (names.empty() ? "" : ", ") + f.filename().string();
    }
    if (n > 4) names += ", ...";
    engine::messageLog::plain("script watch: " + std::to_string(n) + " script" +
                              (n == 1 ? "" : "s") + " changed (" + names +
                              "), restarting the game");
    changedFiles_.clear();
    copies_.clear();
    lastChange_ = -1;
    if (options_.onReload) options_.onReload();
    // The restart road itself: a Restart component in the loaded scene, gone with it.
    engine_.createObject("Script reload").addComponent<Restart>();
}

}  // namespace Ambrel::devtools
