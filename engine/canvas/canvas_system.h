#pragma once
// The canvas's work in the frame, for every canvas of the running engine:
//  - Canvas phase, layout order: each canvas sizes its root to the screen, the layout groups
//    and fitters size their rectangles, every rectangle catches up with its parent, and
//    components hear of rectangles that changed;
//  - Canvas phase, rebuild order: graphics marked dirty populate their meshes; the fonts'
//    atlases go to their textures;
//  - each camera draws the canvases seen through it after its renderers, into its image and
//    before its post-processing (the scene renderer's afterRenderers);
//  - Render phase, after the cameras: the overlays over the screen, by their sorting order.
// Drawing walks the hierarchy in order; consecutive graphics with the same material and
// texture go into one draw call. To make runs longer, a graphic may be drawn earlier than its
// place in the hierarchy, but never before anything drawn earlier that it overlaps (boxes
// around the meshes, in the canvas's plane): the pixels are those of hierarchy order, and a
// list of icons and labels takes two draw calls rather than two per row.
//
// The system joins the running engine's phases when the first canvas is created (or when
// install() is called) and stays for that engine's life.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/canvas/graphic.h"
#include "engine/core/frame_phases.h"
#include "engine/core/matrix.h"

namespace engine {
class Camera;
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

// The drawing order of `items` (indices), as the batching above describes: overlapping items
// keep their order, the others are gathered by material and texture.
struct BatchKey {
    const void* material = nullptr;
    const void* texture = nullptr;
    friend bool operator==(const BatchKey&, const BatchKey&) = default;
};
void batchOrder(const std::vector<Rect>& bounds, const std::vector<BatchKey>& keys,
                std::vector<int>& order);

// Walks a canvas in drawing order (active objects, enabled graphics).
void collectItems(Canvas& canvas, std::vector<CanvasItem>& out);

class CanvasSystem {
  public:
    // The system of the running engine, joined to its phases on first use.
    static CanvasSystem& install(Engine& engine);
    static CanvasSystem* current();

    void layout();
    void rebuild();
    // The overlays, on the screen.
    void draw(Device& device);
    // The canvases seen through `camera`, into the target and viewport set now.
    void drawFor(Device& device, Camera& camera);
    // One canvas now: with its camera's matrices, else over the screen's pixels.
    void drawCanvas(Device& device, Canvas& canvas);

    // Draw calls and vertices of this frame's canvases.
    int drawCalls() const { return drawCalls_; }
    int vertices() const { return vertices_; }
    // Why this frame's batches ended: the next graphic's material or texture differed, or its
    // canvas ended (each canvas draws on its own).
    struct BatchBreaks {
        int material = 0, texture = 0, canvas = 0;
    };
    const BatchBreaks& batchBreaks() const { return breaks_; }

  private:
    explicit CanvasSystem(Engine& engine);
    void flush(Device& device, const Matrix4x4& mvp);
    void append(const CanvasItem& item, bool opaqueLook);

    Engine* engine_;
    PhaseHandle layout_, rebuild_, render_;
    std::vector<CanvasItem> items_;
    std::vector<Rect> bounds_;
    std::vector<BatchKey> keys_;
    std::vector<std::shared_ptr<Texture>> textures_;
    std::vector<int> order_;
    std::vector<UIVertex> batch_;
    std::vector<std::uint32_t> indices_;
    const Material* material_ = nullptr;
    std::shared_ptr<Material> materialHold_;
    std::shared_ptr<Texture> texture_;
    // While every graphic of the batch is opaque (the default material, an opaque texture or
    // none, opaque vertex colours) it draws with blending off: the same pixels, and the
    // rasteriser skips reading what is under them.
    bool opaque_ = true;
    // While every graphic of the batch puts its texels one to one on pixels (a text at whole
    // pixels, unscaled) it samples the nearest texel: the same colours, a quarter of the reads.
    bool onPixels_ = true;
    // The canvas's own space into the screen's pixels, for an overlay canvas (else none).
    std::optional<Matrix4x4> toPixels_;
    int drawCalls_ = 0, vertices_ = 0;
    BatchBreaks breaks_;
};

}  // namespace engine::canvas
