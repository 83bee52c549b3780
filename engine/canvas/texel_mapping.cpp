#include "engine/canvas/texel_mapping.h"

#include <cmath>

namespace engine::canvas {
namespace {

// Far below what moves a bilinear weight (a 256th of a texel), far above float rounding of
// pixel positions on any screen.
constexpr float kSlack = 1.0f / 4096;

struct Shift {
    float x, y;    // pixel position less texel position
    float px, py;  // the pixel position
};

bool whole(float v) {
    return std::fabs(v - std::nearbyint(v)) <= kSlack;
}

bool same(Shift a, Shift b) {
    return std::fabs(a.x - b.x) <= kSlack && std::fabs(a.y - b.y) <= kSlack;
}

}  // namespace

bool texelsOnPixels(const std::vector<UIVertex>& vertices,
                    const std::vector<std::uint32_t>& indices, const Matrix4x4& toPixels,
                    float texWidth, float texHeight) {
    // Once per vertex: the triangles of a quad share them.
    thread_local std::vector<Shift> shifts;
    shifts.resize(vertices.size());
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        const auto& v = vertices[i];
        const Vector3 p = toPixels.multiplyPoint3x4({v.x, v.y, v.z});
        shifts[i] = {p.x - v.u * texWidth, p.y - v.v * texHeight, p.x, p.y};
    }
    for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
        const Shift a = shifts[indices[i]], b = shifts[indices[i + 1]], c = shifts[indices[i + 2]];
        // A triangle of no area covers no pixel (the text's markup leaves such quads).
        if ((b.px - a.px) * (c.py - a.py) == (c.px - a.px) * (b.py - a.py)) continue;
        if (!whole(a.x) || !whole(a.y) || !same(a, b) || !same(a, c)) return false;
    }
    return true;
}

}  // namespace engine::canvas
