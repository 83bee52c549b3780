#pragma once
// The frame statistics: how long each of the last frames took, phase by phase. The frame loop
// opens and closes each frame; the zones of the phases add their time to the frame that runs.
// Main thread only; kept only while the Stats or Trace listener is on.
#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/core/profile/profile.h"

namespace engine::profile {

struct FrameRecord {
    double frameMs = 0;  // from the start of this frame to the start of the next
    double workMs = 0;   // the frame's own work, without waiting for the next frame's turn
    std::array<double, kPhaseCount> phaseMs{};
};

class FrameStats {
  public:
    static constexpr std::size_t kHistory = 120;

    // Called by the frame loop at the start and at the end of its work.
    static void beginFrame();
    static void endFrame();
    // Adds a phase's time to the frame that runs (the phase zones do).
    static void addPhase(Phase p, std::int64_t ns);

    // The last frames, oldest first; at most kHistory.
    static std::size_t size();
    static const FrameRecord& at(std::size_t i);
    static const FrameRecord* last();
    // Frames per second over the frames held.
    static double fps();
    static void clear();
};

}  // namespace engine::profile
