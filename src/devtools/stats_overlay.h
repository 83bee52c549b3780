#pragma once
// Frame statistics over the game: frames per second and frame time with a graph of the last
// frames, the time of each frame phase, the draw calls, triangles and batches of the last frame
// and what ended its batches, the textures and their memory, the Lua heap and its collection
// cycles, the socket's packets and bytes per second and the downloads. Drawn by the canvas in
// the top-left corner, scaled to the screen's height, under the error overlay; the game runs
// and takes input as before.
//
// While it exists the profiler keeps its frame statistics. The numbers change four times a
// second (so they can be read), the graph every frame.
#include <cstdint>

#include "engine/core/engine.h"
#include "engine/core/frame_phases.h"
#include "engine/core/object.h"
#include "engine/core/scene_object.h"

namespace engine::canvas {
class Text;
}

namespace Ambrel::devtools {

class FrameGraph;

class StatsOverlay {
  public:
    explicit StatsOverlay(engine::Engine& engine);
    ~StatsOverlay();
    StatsOverlay(const StatsOverlay&) = delete;
    StatsOverlay& operator=(const StatsOverlay&) = delete;

    bool visible() const { return visible_; }
    void setVisible(bool on);
    // The text shown now (tests read it).
    std::string text() const;

    static constexpr double kRefreshSeconds = 0.25;

  private:
    void frame();
    void build();
    void refresh(double seconds);

    engine::Engine& engine_;
    engine::PhaseHandle phase_;
    bool visible_ = true;
    engine::Ref<engine::SceneObject> root_;
    engine::Ref<engine::canvas::Text> header_, body_;
    engine::Ref<FrameGraph> graph_;
    int builtForHeight_ = 0;

    // The totals at the last refresh, for the rates.
    std::int64_t lastNs_ = -1;
    std::int64_t bytesIn_ = 0, bytesOut_ = 0, packetsIn_ = 0, packetsOut_ = 0, gcCycles_ = 0;
};

}  // namespace Ambrel::devtools
