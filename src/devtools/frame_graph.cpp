/*
 * Draws the profiler's frame history as a bar chart in a single mesh. The backdrop goes in first,
 * then the bars, then the budget lines. The vertical scale is settled before any bar is added,
 * because bars and lines are both placed by it.
 */
#include "src/devtools/frame_graph.h"

#include <algorithm>

#include "engine/canvas/mesh_builder.h"
#include "engine/canvas/rect_transform.h"
#include "engine/core/profile/frame_stats.h"

namespace Ambrel::devtools {
namespace {

using engine::profile::FrameStats;

void quad(engine::canvas::MeshBuilder& out, float x0, float y0, float x1, float y1,
          engine::Color32 c) {
    const int base = out.currentVertCount();
    out.addVert({x0, y0, 0}, c, {0, 0});
    out.addVert({x0, y1, 0}, c, {0, 1});
    out.addVert({x1, y1, 0}, c, {1, 1});
    out.addVert({x1, y0, 0}, c, {1, 0});
    out.addTriangle(base, base + 1, base + 2);
    out.addTriangle(base + 2, base + 3, base);
}

}  // namespace

void FrameGraph::onPopulateMesh(engine::canvas::MeshBuilder& out) {
    out.clear();
    const engine::Rect r = rectTransform().rect();
    quad(out, r.xMin(), r.yMin(), r.xMax(), r.yMax(), {0, 0, 0, 140});
    // A longest frame of 80 ms raises top from 40 to 80, so a 20 ms bar drops from half the height
    // to a quarter.
    double top = kScaleMs;
    for (std::size_t i = 0; i < FrameStats::size(); ++i)
        top = std::max(top, FrameStats::at(i).frameMs);
    const float h = r.height, w = r.width / float(FrameStats::kHistory);
    auto yOf = [&](double ms) { return r.yMin() + float(ms / top) * h; };
    // Newest at the right edge.
    const std::size_t n = FrameStats::size();
    for (std::size_t i = 0; i < n; ++i) {
        const double ms = FrameStats::at(i).frameMs;
        // The limits lie slightly above the drawn budgets, about 16.95 ms against 16.67, so a 16.8
        // ms frame is still green.
        const engine::Color32 c = ms <= 1000.0 / 59   ? engine::Color32{90, 220, 110, 230}
                                  : ms <= 1000.0 / 29 ? engine::Color32{240, 190, 60, 230}
                                                      : engine::Color32{240, 80, 70, 230};
        // Slot width follows the full history, so with only 3 frames recorded the bars take the
        // last 3 slots and the left stays empty.
        const float x = r.xMax() - float(n - i) * w;
        quad(out, x, r.yMin(), x + std::max(1.0f, w - 1), std::max(yOf(ms), r.yMin() + 1), c);
    }
    for (double budget : {1000.0 / 60, 1000.0 / 30})
        quad(out, r.xMin(), yOf(budget), r.xMax(), yOf(budget) + 1, {255, 255, 255, 110});
}

}  // namespace Ambrel::devtools
