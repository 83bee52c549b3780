#pragma once
// The canvas's work in the frame, for every canvas of the running engine:
//  - Canvas phase, layout order: each canvas sizes its root to the screen, the layout groups
//    and fitters size their rectangles, every rectangle catches up with its parent, and
//    components hear of rectangles that changed;
//  - Canvas phase, rebuild order: graphics marked dirty populate their meshes; the fonts'
//    atlases go to their textures;
//  - Render phase, after the cameras: each canvas is drawn, camera canvases first (with their
//    camera's matrices, into its target), then the overlays over the screen, each by its
//    sorting order.
// Drawing walks the hierarchy in order; consecutive graphics with the same material and
// texture go into one draw call.
//
// The system joins the running engine's phases when the first canvas is created (or when
// install() is called) and stays for that engine's life.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/canvas/graphic.h"
#include "engine/core/frame_phases.h"
#include "engine/core/matrix.h"

namespace engine {
class Engine;
class Device;
}  // namespace engine

namespace engine::canvas {

// A graphic as the walk of its canvas finds it: its matrix into the canvas root's space and the
// clip of the masks above it (in the same space).
struct CanvasItem {
    Graphic* graphic = nullptr;
    Matrix4x4 toCanvas;
    bool clipped = false;
    Rect clip;
};

// Walks a canvas in drawing order (active objects, enabled graphics).
void collectItems(Canvas& canvas, std::vector<CanvasItem>& out);

class CanvasSystem {
  public:
    // The system of the running engine, joined to its phases on first use.
    static CanvasSystem& install(Engine& engine);
    static CanvasSystem* current();

    void layout();
    void rebuild();
    void draw(Device& device);
    // Draws one canvas now into the device's current target setting (used by draw()).
    void drawCanvas(Device& device, Canvas& canvas);

    // Draw calls of the last draw(); vertices sent.
    int drawCalls() const { return drawCalls_; }
    int vertices() const { return vertices_; }

  private:
    explicit CanvasSystem(Engine& engine);
    void flush(Device& device, const Matrix4x4& mvp);
    void append(const CanvasItem& item);

    Engine* engine_;
    PhaseHandle layout_, rebuild_, render_;
    std::vector<CanvasItem> items_;
    std::vector<UIVertex> batch_;
    std::vector<std::uint32_t> indices_;
    const Material* material_ = nullptr;
    std::shared_ptr<Material> materialHold_;
    std::shared_ptr<Texture> texture_;
    int drawCalls_ = 0, vertices_ = 0;
};

}  // namespace engine::canvas
