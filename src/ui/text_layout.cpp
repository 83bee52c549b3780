/*
 * Builds a text mesh in one pass: lay out, scale to canvas units, shift onto the pixel grid, then
 * emit a quad for every four vertices. The outputs are cleared before the early returns, so a
 * missing font or empty layout leaves no stale mesh or positions.
 */
#include "src/ui/text_layout.h"

#include "engine/canvas/text.h"
#include "src/ui/link_markup.h"

namespace Korvane::ui {

void fillTextMesh(engine::canvas::Text& w, std::string_view text, const layout::Settings& settings,
                  engine::canvas::MeshBuilder& out, engine::canvas::UIVertex (&scratch)[4],
                  std::vector<engine::Vector2>* positions) {
    out.clear();
    if (positions) positions->clear();
    if (!w.font()) return;
    const auto& verts = layout::generate(w.generator(), text, settings);
    if (verts.empty()) return;

    const float unitsPerPixel = 1 / w.pixelsPerUnit();
    const engine::Vector2 p0{verts[0].x * unitsPerPixel, verts[0].y * unitsPerPixel};
    const engine::Vector2 offset = w.pixelAdjustPoint(p0) - p0;
    // Twelve generated vertices give a count of 8, so two quads are drawn.
    const int count = int(verts.size()) - 4;  // the trailing quad is not drawn

    out.vertices().reserve(std::size_t(count));
    if (positions) positions->reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        auto& v = scratch[i & 3];
        toUIVertex(v, verts[std::size_t(i)], unitsPerPixel, offset);
        if (positions) positions->push_back({v.x, v.y});
        if ((i & 3) == 3) out.addUIVertexQuad(scratch);
    }
}

}  // namespace Korvane::ui
