#pragma once
// Errors on screen during development: every error and exception of the engine's message log
// is shown over the game, drawn by the canvas, with its message, the script traceback, the
// source line it points at and a count when it repeats. A key (Escape, Return or Space) or a
// click puts it away; the game runs on underneath either way, and the overlay survives
// restarts of the game, but not a reload of the scripts.
#include <deque>
#include <mutex>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/frame_phases.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/scene_object.h"
#include "src/devtools/error_report.h"

namespace engine::canvas {
class Text;
}

namespace Ambrel::devtools {

class ErrorOverlay {
  public:
    // Listens from now on and draws in `engine`'s frames; finds source files through
    // `finder` (by default: the live script host's search list, then the chunk as a path).
    explicit ErrorOverlay(engine::Engine& engine, SourceFinder finder = {});
    ~ErrorOverlay();
    ErrorOverlay(const ErrorOverlay&) = delete;
    ErrorOverlay& operator=(const ErrorOverlay&) = delete;

    bool visible() const;
    const ErrorList& errors() const { return errors_; }
    void dismiss();
    // A reload of the scripts: every report goes and the overlay hides. Reports that come
    // while the old script host still runs (its last frame) are its own and go as well; the
    // new scripts' reports show, the same errors again included.
    void clearForReload();

    // The finder used when none is given: a chunk through the running script host's search
    // list, or a rooted chunk name as it is.
    static std::optional<std::string> findScript(const std::string& chunk);

  private:
    void heard(const engine::LogMessage& m);
    void frame();
    void build();
    void show(const ErrorReport& r);

    engine::Engine& engine_;
    SourceFinder finder_;
    ErrorList errors_;
    engine::messageLog::ListenerId listener_ = 0;
    engine::PhaseHandle phase_;

    // Messages of other threads wait here for the main thread's frame.
    std::mutex lock_;
    std::deque<ErrorReport> pending_;
    bool changed_ = false;

    // The script host being reloaded away (main thread only); reads as absent once it is gone.
    engine::Ref<engine::Component> oldHost_;

    engine::Ref<engine::SceneObject> root_;
    engine::Ref<engine::canvas::Text> title_, message_, source_, traceback_, hint_;
};

}  // namespace Ambrel::devtools
