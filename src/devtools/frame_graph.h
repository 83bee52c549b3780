#pragma once
// The bars of the statistics overlay: one per frame of the profiler's history, as tall as the
// frame was long, green within a 60 Hz frame, amber within a 30 Hz one, red beyond; two lines
// mark those budgets. Rebuilt each frame, one mesh, one draw call.
#include "engine/canvas/graphic.h"

namespace Ambrel::devtools {

class FrameGraph : public engine::canvas::Graphic {
  public:
    // The height stands for this many milliseconds at least (longer frames raise it).
    static constexpr double kScaleMs = 40;
    std::string typeName() const override { return "FrameGraph"; }

  protected:
    void onPopulateMesh(engine::canvas::MeshBuilder& out) override;
};

}  // namespace Ambrel::devtools
