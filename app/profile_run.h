#pragma once
// The profiling tools of one run, as its options ask: the frame trace (written at the end and
// on F9), the statistics overlay (--stats; F3 in a development run) and the Lua sampler.
#include <memory>

#include "app/profile_options.h"
#include "engine/core/engine.h"
#include "engine/core/frame_phases.h"

namespace Ambrel::devtools {
class StatsOverlay;
class LuaSampler;
}  // namespace Ambrel::devtools

namespace player {

class ProfileRun {
  public:
    ProfileRun(const ProfileOptions& o, engine::Engine& e, bool development);
    ~ProfileRun();
    ProfileRun(const ProfileRun&) = delete;
    ProfileRun& operator=(const ProfileRun&) = delete;

    // Writes what the tools gathered and says where; a file that cannot be written is
    // reported and the others are still written.
    void finish();

  private:
    void frame();
    void writeTrace();

    ProfileOptions options_;
    engine::Engine& engine_;
    bool development_;
    engine::PhaseHandle keys_;
    std::unique_ptr<Ambrel::devtools::StatsOverlay> overlay_;
    std::unique_ptr<Ambrel::devtools::LuaSampler> sampler_;
    bool finished_ = false;
};

}  // namespace player
