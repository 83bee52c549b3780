/*
 * Cuts a triangle against the four sides of a rectangle, one side after the other, and appends
 * what is left to the caller's vertex and index lists. Each pass reads one corner buffer and
 * writes the other, so the result for one side is the input for the next. A triangle wholly inside
 * skips the cutting, and one left with fewer than three corners appends nothing.
 */
#include "engine/canvas/clip.h"

#include <cmath>

namespace engine::canvas {
namespace {

UIVertex lerp(const UIVertex& p, const UIVertex& q, float t) {
    auto mix = [t](float a, float b) { return a + (b - a) * t; };
    auto mix8 = [t](std::uint8_t a, std::uint8_t b) {
        return std::uint8_t(std::lround(float(a) + (float(b) - float(a)) * t));
    };
    return {mix(p.x, q.x),  mix(p.y, q.y),  mix(p.z, q.z), mix8(p.r, q.r), mix8(p.g, q.g),
            mix8(p.b, q.b), mix8(p.a, q.a), mix(p.u, q.u), mix(p.v, q.v)};
}

// One edge of the clip: keeps the side where side(v) >= 0.
template <class Side>
int cut(const UIVertex* in, int n, UIVertex* out, Side side) {
    int m = 0;
    for (int i = 0; i < n; ++i) {
        const UIVertex& p = in[i];
        const UIVertex& q = in[(i + 1) % n];
        const float sp = side(p), sq = side(q);
        if (sp >= 0) out[m++] = p;
        // The side values act as signed distances: with sp = 3 and sq = -1 the new corner lies 3 /
        // 4 of the way from p to q. Their signs differ here, so the divisor is not zero.
        if ((sp >= 0) != (sq >= 0)) out[m++] = lerp(p, q, sp / (sp - sq));
    }
    return m;
}

}  // namespace

void clipTriangle(const UIVertex& a, const UIVertex& b, const UIVertex& c, const Rect& clip,
                  std::vector<UIVertex>& verts, std::vector<std::uint32_t>& indices) {
    auto inside = [&](const UIVertex& v) {
        return v.x >= clip.xMin() && v.x <= clip.xMax() && v.y >= clip.yMin() && v.y <= clip.yMax();
    };
    const auto base = std::uint32_t(verts.size());
    if (inside(a) && inside(b) && inside(c)) {
        verts.insert(verts.end(), {a, b, c});
        indices.insert(indices.end(), {base, base + 1, base + 2});
        return;
    }
    // A triangle cut by four edges has at most seven corners.
    UIVertex p[8] = {a, b, c}, q[8];
    int n = 3;
    n = cut(p, n, q, [&](const UIVertex& v) { return v.x - clip.xMin(); });
    n = cut(q, n, p, [&](const UIVertex& v) { return clip.xMax() - v.x; });
    n = cut(p, n, q, [&](const UIVertex& v) { return v.y - clip.yMin(); });
    n = cut(q, n, p, [&](const UIVertex& v) { return clip.yMax() - v.y; });
    if (n < 3) return;
    verts.insert(verts.end(), p, p + n);
    // A fan around the first corner: five corners give the triangles 0-1-2, 0-2-3 and 0-3-4,
    // offset by base.
    for (int i = 1; i + 1 < n; ++i)
        indices.insert(indices.end(), {base, base + std::uint32_t(i), base + std::uint32_t(i + 1)});
}

}  // namespace engine::canvas
