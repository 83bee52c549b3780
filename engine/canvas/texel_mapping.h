#pragma once
// Whether a mesh puts a texture's texels one to one on the pixels it covers: the test that lets
// a batch be sampled at the nearest texel (the same colours as bilinear sampling, cheaper).
#include <cstdint>
#include <vector>

#include "engine/canvas/mesh_builder.h"
#include "engine/core/matrix.h"

namespace engine::canvas {

// True when every triangle of `vertices` (by `indices`), taken into pixels by `toPixels`, has
// texture coordinates that are its pixel position moved by whole texels of a `texWidth` x
// `texHeight` texture, the same for its three corners: each pixel centre then falls on a texel
// centre. A scaled, rotated, flipped or half-texel-shifted triangle fails.
bool texelsOnPixels(const std::vector<UIVertex>& vertices,
                    const std::vector<std::uint32_t>& indices, const Matrix4x4& toPixels,
                    float texWidth, float texHeight);

}  // namespace engine::canvas
