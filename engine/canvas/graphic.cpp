/*
 * Keeps the meshes of canvas graphics up to date and supplies the built-in UI shaders and
 * material. A change raises a dirty flag and puts the graphic in one queue shared by all graphics;
 * rebuildDirty() empties that queue and has each active graphic refill its mesh, then derive from
 * it the bounds and the triangles worth drawing. Flags are cleared before the mesh is filled, so a
 * change made during the filling counts for another round.
 */
#include "engine/canvas/graphic.h"

#include <algorithm>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/gfx/device.h"
#include "engine/gfx/material.h"

namespace engine::canvas {
namespace {

std::vector<Ref<Graphic>>& queue() {
    static std::vector<Ref<Graphic>> q;
    return q;
}

const char* const kDefaultFragment = R"(
in vec2 v_uv;
in vec4 v_color;
uniform sampler2D _Texture;
out vec4 fragColor;
void main() {
    fragColor = texture(_Texture, v_uv) * v_color;
}
)";

// The alpha is replaced before the tint is applied, so the vertex colour's alpha still fades the
// result.
const char* const kSplitAlphaFragment = R"(
in vec2 v_uv;
in vec4 v_color;
uniform sampler2D _Texture;
uniform sampler2D _AlphaTex;
out vec4 fragColor;
void main() {
    vec4 c = texture(_Texture, v_uv);
    c.a = texture(_AlphaTex, v_uv).r;
    fragColor = c * v_color;
}
)";

}  // namespace

void registerUIShaders(Device& device) {
    if (!device.findShader(kDefaultUIShader))
        device.registerShader(kDefaultUIShader, {kStandardVertexStage, kDefaultFragment});
    if (!device.findShader(kSplitAlphaUIShader))
        device.registerShader(kSplitAlphaUIShader, {kStandardVertexStage, kSplitAlphaFragment});
}

const std::shared_ptr<Material>& defaultUIMaterial() {
    static std::shared_ptr<Material> material;
    static const Device* of = nullptr;
    static std::shared_ptr<Shader> shader;
    // Without a device the cached material is dropped and a null pointer returned, so material()
    // can be null for a graphic that has none of its own.
    auto* d = Device::current();
    if (!d) {
        material.reset();
        return material;
    }
    // A device made anew (each test has its own) may reuse the old one's address: the shader
    // tells them apart.
    if (d != of || !material || d->findShader(kDefaultUIShader) != shader) {
        registerUIShaders(*d);
        shader = d->findShader(kDefaultUIShader);
        material = std::make_shared<Material>(shader);
        of = d;
    }
    return material;
}

Graphic::~Graphic() = default;

void Graphic::awake() {
    // rectTransform() dereferences what it finds without a test, so the component has to exist
    // from here on.
    if (!RectTransform::of(sceneObject())) sceneObject().addComponent<RectTransform>();
    setAllDirty();
}

RectTransform& Graphic::rectTransform() const {
    return *RectTransform::of(sceneObject());
}

void Graphic::setColor(Color c) {
    if (c == color_) return;
    color_ = c;
    setVerticesDirty();
}

std::shared_ptr<Material> Graphic::material() const {
    return material_ ? material_ : defaultUIMaterial();
}

void Graphic::setMaterial(std::shared_ptr<Material> m) {
    if (m == material_) return;
    material_ = std::move(m);
    setMaterialDirty();
}

void Graphic::setAllDirty() {
    setLayoutDirty();
    setVerticesDirty();
    setMaterialDirty();
}
void Graphic::setLayoutDirty() {
    layoutDirty_ = true;
    enqueue();
}
void Graphic::setVerticesDirty() {
    verticesDirty_ = true;
    enqueue();
}
void Graphic::setMaterialDirty() {
    materialDirty_ = true;
    enqueue();
}

// queued_ holds a graphic to one queue entry however many flags are raised. Whoever takes the
// entry out must clear it, or later changes would never queue the graphic again.
void Graphic::enqueue() {
    if (queued_) return;
    queued_ = true;
    queue().emplace_back(this);
}

void Graphic::rebuild() {
    // Cleared before onPopulateMesh() runs: a change made in there then queues the graphic again
    // instead of being lost.
    queued_ = false;
    layoutDirty_ = false;
    materialDirty_ = false;
    if (!verticesDirty_) return;
    verticesDirty_ = false;
    scratch_.clear();
    // Filling scratch_ leaves mesh() with the old triangles until the new ones are complete; the
    // swap then exchanges the two.
    onPopulateMesh(scratch_);
    mesh_.swap(scratch_);
    ++rebuilds_;
    keepDrawnTriangles();
    const auto& v = mesh_.vertices();
    if (v.empty()) {
        meshBounds_ = {};
        return;
    }
    // The box starts at the first vertex, not at zero, so a mesh away from the origin is not
    // stretched to reach it.
    Vector2 lo{v[0].x, v[0].y}, hi = lo;
    for (const auto& p : v) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    meshBounds_ = Rect::minMax(lo, hi);
}

// Decides what drawnMesh() returns. A normal quad plus a zero-size one has 12 indices and 2
// triangles with area; 2 * 3 is not 12, so drawn_ gets those 2 triangles and their 4 vertices.
// When every triangle has area, or there is none, the mesh is used as it is without a copy.
void Graphic::keepDrawnTriangles() {
    const auto& v = mesh_.vertices();
    const auto& idx = mesh_.indices();
    // A triangle of no area draws no pixel: the zero-size quads of a text's markup.
    const auto flat = [&](std::size_t t) {
        const auto &a = v[idx[t]], &b = v[idx[t + 1]], &c = v[idx[t + 2]];
        // This is twice the signed area, so both windings count as drawn and only an exact zero is
        // flat.
        return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x) == 0;
    };
    std::size_t kept = 0;
    for (std::size_t t = 0; t + 2 < idx.size(); t += 3) kept += !flat(t);
    drawsWhole_ = kept * 3 == idx.size();
    if (drawsWhole_) {
        MeshBuilder().swap(drawn_);  // a big text of the past keeps no memory
        return;
    }
    drawn_.clear();
    constexpr std::uint32_t kUnused = ~0u;
    // Maps an old vertex index to its new one, so corners shared by triangles stay shared in
    // drawn_.
    std::vector<std::uint32_t> moved(v.size(), kUnused);
    auto& out = drawn_.vertices();
    // An estimate for quads, whose two triangles use four vertices; other shapes just grow the
    // vector.
    out.reserve(kept * 2);
    for (std::size_t t = 0; t + 2 < idx.size(); t += 3) {
        if (flat(t)) continue;
        int corner[3];
        for (int k = 0; k < 3; ++k) {
            auto& m = moved[idx[t + std::size_t(k)]];
            if (m == kUnused) {
                m = std::uint32_t(out.size());
                out.push_back(v[idx[t + std::size_t(k)]]);
            }
            corner[k] = int(m);
        }
        drawn_.addTriangle(corner[0], corner[1], corner[2]);
    }
}

void Graphic::rebuildDirty() {
    // A rebuild can dirty others (a glyph atlas that grew): go round until all is still, with a
    // bound so that two graphics that keep dirtying each other cannot hang the frame.
    auto& q = queue();
    for (int round = 0; round < 8 && !q.empty(); ++round) {
        std::vector<Ref<Graphic>> now;
        // The swap lets rebuilds push to the queue while this round's entries are walked; what
        // they push is handled in the next round, or in the next call after the eighth.
        now.swap(q);
        for (auto& r : now)
            if (auto* g = r.get()) {
                if (g->isActiveAndEnabled())
                    g->rebuild();
                else
                    g->queued_ = false;  // rebuilt when it is enabled again (onEnable dirties it)
            }
    }
}

void Graphic::onPopulateMesh(MeshBuilder& out) {
    const Rect r = pixelAdjustedRect();
    const Color32 c = toColor32(color_);
    out.addVert({r.xMin(), r.yMin(), 0}, c, {0, 0});
    out.addVert({r.xMin(), r.yMax(), 0}, c, {0, 1});
    out.addVert({r.xMax(), r.yMax(), 0}, c, {1, 1});
    out.addVert({r.xMax(), r.yMin(), 0}, c, {1, 0});
    out.addTriangle(0, 1, 2);
    out.addTriangle(2, 3, 0);
}

Vector2 Graphic::pixelAdjustPoint(Vector2 local) const {
    auto* c = canvas();
    return c ? c->pixelAdjustPoint(local, rectTransform()) : local;
}

Rect Graphic::pixelAdjustedRect() const {
    const Rect r = rectTransform().rect();
    auto* c = canvas();
    if (!c || !c->pixelPerfect) return r;
    // Each corner is snapped on its own, so the size can change along with the position.
    const Vector2 lo = c->pixelAdjustPoint(r.min(), rectTransform());
    const Vector2 hi = c->pixelAdjustPoint(r.max(), rectTransform());
    return Rect::minMax(lo, hi);
}

}  // namespace engine::canvas
