#pragma once
// Clipping of canvas triangles to a mask's rectangle, in the canvas root's space.
#include <cstdint>
#include <vector>

#include "engine/canvas/mesh_builder.h"
#include "engine/core/math.h"

namespace engine::canvas {

// Appends the part of triangle (a, b, c) inside `clip` to `verts` and `indices` as a fan;
// colours and texture coordinates are interpolated along the cut edges.
void clipTriangle(const UIVertex& a, const UIVertex& b, const UIVertex& c, const Rect& clip,
                  std::vector<UIVertex>& verts, std::vector<std::uint32_t>& indices);

}  // namespace engine::canvas
