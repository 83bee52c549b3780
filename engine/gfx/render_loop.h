#pragma once
// The graphics device's place in the frame loop. While it lives:
//   Render phase   the device's frame begins, the cameras draw (SceneRenderer);
//   Present phase  the readback functions run (screenshots: the frame's pixels are complete and
//                  not yet shown), then `present` shows the frame and the device's frame ends.
// The same on every backend, so a run on the null device steps exactly what a GL run does.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/frame_phases.h"
#include "engine/gfx/device.h"

namespace engine {

class RenderLoop {
  public:
    // `present` shows the frame (a window's buffer swap); empty for none.
    RenderLoop(Engine& engine, Device& device, std::function<void()> present = {});

    // Runs in the Present phase before the frame is shown.
    void addReadback(std::string name, std::function<void(Device&)> fn);

  private:
    Engine& engine_;
    Device& device_;
    std::function<void()> present_;
    PhaseHandle render_, show_;
    std::vector<PhaseHandle> readbacks_;
};

}  // namespace engine
