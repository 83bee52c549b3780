#pragma once
// Notices a broken start-up: an exception logged while no game script host is running (from
// the loading view up to the end of the game's "Start", on the first start and after every
// restart). A run that has an end (frames, seconds, headless, tests) stops there and says why;
// a windowed development run goes on with the error overlay, where a person sees it and can
// fix the script.
#include <string>

#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace player {

class StartupWatch {
  public:
    // `stopRun`: end the run at the first start-up failure.
    StartupWatch(engine::Engine& engine, bool stopRun);
    ~StartupWatch();
    StartupWatch(const StartupWatch&) = delete;
    StartupWatch& operator=(const StartupWatch&) = delete;

    // The first line of the first start-up failure; empty while there was none.
    const std::string& failure() const { return failure_; }
    // Whether the watch ended the run.
    bool stoppedRun() const { return stopRun_ && !failure_.empty(); }

  private:
    engine::Engine& engine_;
    bool stopRun_;
    std::string failure_;
    engine::messageLog::ListenerId listener_ = 0;
};

}  // namespace player
