#pragma once
// Reload on save: watches the game's script folders and, once a change has settled, takes the
// game down the restart road (the "Driver" object and its Lua state go, "InitScene" loads
// again, "Start" runs anew; the loading view and the logger survive).
//
// Watched: the package's packaged script folders (assets/lua and assets/gamelua), and every
// folder of the running script host's search list (the extracted copies in the data directory
// among them). A run reads the extracted copies, so a saved packaged script is first copied
// over its extracted copy, when the data directory holds that folder; otherwise the edit
// would be reloaded from the old copy. Only ".lua" files count: editors' swap and backup
// files do not.
//
// The kernel's file notifications (inotify) where they work, a scan of sizes and times every
// quarter second of game time otherwise. Changes are debounced on the engine's clock: the
// restart comes `settle` seconds after the last change was heard (a scan's period more when
// scanning), so an editor that saves several files reloads once.
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/frame_phases.h"

namespace Ambrel::devtools {

struct WatchOptions {
    std::filesystem::path package;   // the package folder (scenes/, templates/, assets/)
    double settle = 0.25;            // seconds of game time without a change before the reload
    bool forcePoll = false;          // scan even where inotify works
    std::function<void()> onReload;  // told as each reload sets out (the errors overlay)
};

class ScriptWatcher {
  public:
    ScriptWatcher(engine::Engine& engine, WatchOptions options);
    ~ScriptWatcher();
    ScriptWatcher(const ScriptWatcher&) = delete;
    ScriptWatcher& operator=(const ScriptWatcher&) = delete;

    // "inotify" or "poll".
    const char* method() const;

    // Hears of changed scripts: the kernel's notices or a scan (script_watcher.cpp).
    class Notifier;

  private:
    struct Root {
        std::filesystem::path dir;
        std::filesystem::path mirror;  // where its files' extracted copies are; empty: none
    };

    void frame();
    std::vector<Root> wantedRoots() const;
    void changed(const std::filesystem::path& file);
    void reload();

    engine::Engine& engine_;
    WatchOptions options_;
    std::unique_ptr<Notifier> notifier_;
    std::vector<Root> roots_;
    std::set<std::filesystem::path> changedFiles_;
    std::set<std::filesystem::path> copies_;  // extracted copies written since the last reload
    double lastChange_ = -1;
    double nextRootCheck_ = 0;
    engine::PhaseHandle phase_;
};

}  // namespace Ambrel::devtools
