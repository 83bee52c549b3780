/*
 * Turns sprites and meshes into triangles appended to a shared Geometry, and computes the boxes
 * that enclose them. Renderers enter a global list in awake and leave it in their destructor. A
 * sprite may be loaded from its path in awake; its corners and texture coordinates come from
 * quadOf, which both drawing and bounds use, and the caller's matrix then places the points.
 */
#include "engine/gfx/renderer.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/io/file.h"

namespace engine {
namespace {

std::vector<Renderer*>& registry() {
    static std::vector<Renderer*> all;
    return all;
}

// Only the position goes through the matrix; colour and texture coordinates are copied unchanged.
Vertex at(const Matrix4x4& m, const Vertex& local) {
    Vertex v = local;
    Vector3 p = m.multiplyPoint3x4({local.x, local.y, local.z});
    v.x = p.x;
    v.y = p.y;
    v.z = p.z;
    return v;
}

// Transforms all eight corners, because under rotation any of them can become an extreme. The bits
// of i choose the corner: i = 5 takes max x, min y, max z. An empty box stays empty rather than
// becoming a point at the origin.
Bounds transformed(const Matrix4x4& m, const Bounds& local) {
    Bounds b;
    if (local.empty) return b;
    for (int i = 0; i < 8; ++i)
        b.add(m.multiplyPoint3x4({i & 1 ? local.max.x : local.min.x,
                                  i & 2 ? local.max.y : local.min.y,
                                  i & 4 ? local.max.z : local.min.z}));
    return b;
}

// The sprite's corners in local units and its texture coordinates: lower left, lower right,
// upper right, upper left.
struct Quad {
    float x0, y0, x1, y1, u0, v0, u1, v1;
};

Quad quadOf(const Sprite& s, bool flipX, bool flipY) {
    const Rect& r = s.rect();
    // A pixels-per-unit of zero or less falls back to 100, which avoids dividing by zero.
    float ppu = s.pixelsPerUnit() > 0 ? s.pixelsPerUnit() : 100.0f;
    float w = r.width / ppu, h = r.height / ppu;
    Quad q{};
    // The pivot is a fraction of the size that lands on the local origin: 200x100 pixels at 100
    // per unit with pivot (0.5, 0.5) span x -1 to 1 and y -0.5 to 0.5.
    q.x0 = -s.pivot().x * w;
    q.y0 = -s.pivot().y * h;
    q.x1 = q.x0 + w;
    q.y1 = q.y0 + h;
    const Texture* t = s.texture().get();
    float tw = t ? float(t->width()) : 1, th = t ? float(t->height()) : 1;
    q.u0 = r.x / tw;
    q.u1 = (r.x + r.width) / tw;
    q.v0 = r.y / th;
    q.v1 = (r.y + r.height) / th;
    // Flipping swaps texture coordinates and leaves the corners alone, so the sprite mirrors
    // inside the same rectangle and worldBounds can ignore the flips.
    if (flipX) std::swap(q.u0, q.u1);
    if (flipY) std::swap(q.v0, q.v1);
    return q;
}

}  // namespace

void Bounds::add(Vector3 p) {
    // The first point replaces min and max outright; otherwise their initial values would be
    // merged into the box.
    if (empty) {
        min = max = p;
        empty = false;
        return;
    }
    min = {std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z)};
    max = {std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z)};
}

Renderer::~Renderer() {
    auto& all = registry();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

void Renderer::awake() {
    registry().push_back(this);
}

// This is the live list, so waking or destroying a renderer while iterating over it invalidates
// the iteration.
const std::vector<Renderer*>& Renderer::all() {
    return registry();
}

bool Renderer::drawable() const {
    return alive() && isActiveAndEnabled();
}

void SpriteRenderer::awake() {
    Renderer::awake();
    // A sprite that is already set takes precedence over the path.
    if (spritePath.empty() || sprite) return;
    auto* d = Device::current();
    if (!d) return;  // nothing to make textures with: a run without graphics
    auto file = engine().resourceRoot() / spritePath;
    std::string why;
    Image img;
    // An exception leaves `img` empty, so a failed read and a failed decode both end in the
    // warning below, and the renderer goes on without a sprite.
    try {
        img = decodeImage(readFile(file), &why);
    } catch (const std::exception& e) {
        why = e.what();
    }
    if (img.empty()) {
        messageLog::warning("SpriteRenderer on '" + sceneObject().path() + "': picture '" +
                            spritePath + "' cannot be shown: " + why);
        return;
    }
    auto tex = d->createTexture(img);
    sprite = std::make_shared<Sprite>(tex, Rect{0, 0, float(img.width), float(img.height)}, pivot,
                                      pixelsPerUnit);
}

void SpriteRenderer::appendGeometry(Geometry& out, const Matrix4x4& m) const {
    if (!sprite) return;
    const Quad q = quadOf(*sprite, flipX, flipY);
    const Color32 c = toColor32(color);
    // Indices count from the start of the shared vertex list, so they are shifted by what is
    // already there: with 4 vertices present this quad adds 4, 5, 6 and 4, 6, 7.
    const auto base = std::uint32_t(out.vertices.size());
    out.vertices.push_back(at(m, {q.x0, q.y0, 0, c.r, c.g, c.b, c.a, q.u0, q.v0}));
    out.vertices.push_back(at(m, {q.x1, q.y0, 0, c.r, c.g, c.b, c.a, q.u1, q.v0}));
    out.vertices.push_back(at(m, {q.x1, q.y1, 0, c.r, c.g, c.b, c.a, q.u1, q.v1}));
    out.vertices.push_back(at(m, {q.x0, q.y1, 0, c.r, c.g, c.b, c.a, q.u0, q.v1}));
    for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) out.indices.push_back(base + i);
}

Bounds SpriteRenderer::worldBounds(const Matrix4x4& world) const {
    Bounds local;
    if (!sprite) return local;
    const Quad q = quadOf(*sprite, false, false);
    local.add({q.x0, q.y0, 0});
    // Two opposite corners are enough, as Bounds::add takes the minimum and maximum per axis.
    local.add({q.x1, q.y1, 0});
    return transformed(world, local);
}

void MeshRenderer::appendGeometry(Geometry& out, const Matrix4x4& m) const {
    const auto base = std::uint32_t(out.vertices.size());
    for (const auto& v : vertices) out.vertices.push_back(at(m, v));
    const std::size_t n = vertices.size();
    // Only complete triples are read: of 8 indices the last 2 are ignored. Testing t + 2 < size,
    // not t < size - 2, avoids unsigned wrap-around on an empty list.
    for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
        // A triangle with an index past the vertices is left out, not drawn from stray memory.
        if (indices[t] >= n || indices[t + 1] >= n || indices[t + 2] >= n) continue;
        for (std::size_t k = 0; k < 3; ++k) out.indices.push_back(base + indices[t + k]);
    }
}

Bounds MeshRenderer::worldBounds(const Matrix4x4& world) const {
    Bounds local;
    // Every vertex counts, including those no triangle uses.
    for (const auto& v : vertices) local.add({v.x, v.y, v.z});
    return transformed(world, local);
}

}  // namespace engine
