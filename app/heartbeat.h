#pragma once
// The sample package's sign of life: one line per `interval` seconds of game time.
#include <string>

#include "engine/core/component.h"
#include "engine/core/log.h"

namespace player {

class Heartbeat : public engine::Component {
  public:
    double interval = 1.0;
    std::string text = "tick";

  protected:
    void start() override { startTask(beat()); }

  private:
    engine::Task beat() {
        for (int n = 1;; ++n) {
            co_await engine::waitSeconds(interval);
            engine::messageLog::plain(text + " " + std::to_string(n));
        }
    }
};

}  // namespace player
