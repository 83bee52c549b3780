/*
 * Draws each canvas's graphics in batches and runs the canvas work of a frame. draw() takes the
 * canvases without a camera and drawFor() those of one camera. Both go through drawCanvas(), which
 * flattens the hierarchy with collectItems(), reorders the result with batchOrder(), feeds it to
 * append(), and calls flush() where material or texture changes. The item lists, the pending batch
 * and its flags are members shared by these steps, so one canvas must be finished before the next
 * begins. Drawing reads the rectangles and meshes as layout() and rebuild() left them.
 */
#include "engine/canvas/canvas_system.h"

#include <algorithm>

#include "engine/canvas/clip.h"
#include "engine/canvas/font_texture.h"
#include "engine/canvas/layout.h"
#include "engine/canvas/mask.h"
#include "engine/canvas/texel_mapping.h"
#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/gfx/camera.h"
#include "engine/gfx/device.h"
#include "engine/gfx/material.h"
#include "engine/gfx/scene_renderer.h"

namespace engine::canvas {
namespace {

// Holds the one system of the process. install() replaces it when the engine changes, and until
// then current() hides a system left from an earlier engine.
std::unique_ptr<CanvasSystem>& slot() {
    static std::unique_ptr<CanvasSystem> s;
    return s;
}

Matrix4x4 localMatrixOf(const SceneObject& o) {
    auto* t = o.getComponent<Transform>();
    return t ? t->localMatrix() : Matrix4x4::identity();
}

// The axis-aligned box around the four transformed corners. A turned rectangle gets a box larger
// than itself: a 2 by 2 square turned by 45 degrees gives one about 2.83 wide.
Rect boxOf(const Matrix4x4& m, const Rect& r) {
    Vector2 lo{1e30f, 1e30f}, hi{-1e30f, -1e30f};
    for (Vector3 p : {Vector3{r.xMin(), r.yMin(), 0}, Vector3{r.xMin(), r.yMax(), 0},
                      Vector3{r.xMax(), r.yMax(), 0}, Vector3{r.xMax(), r.yMin(), 0}}) {
        const Vector3 q = m.multiplyPoint3x4(p);
        lo = {std::min(lo.x, q.x), std::min(lo.y, q.y)};
        hi = {std::max(hi.x, q.x), std::max(hi.y, q.y)};
    }
    return Rect::minMax(lo, hi);
}

// The far corner is held at or beyond the near one, so rectangles that don't meet give a size of
// zero, not a negative one. With x ranges 0..10 and 20..30, lo.x is 20 and hi.x is max(20, 10) =
// 20.
Rect overlap(const Rect& a, const Rect& b) {
    const Vector2 lo{std::max(a.xMin(), b.xMin()), std::max(a.yMin(), b.yMin())};
    const Vector2 hi{std::max(lo.x, std::min(a.xMax(), b.xMax())),
                     std::max(lo.y, std::min(a.yMax(), b.yMax()))};
    return Rect::minMax(lo, hi);
}

// The canvas's graphics in drawing order, each with its matrix into the canvas and the clip of
// the masks above it. A loop with a stack of its own: scripts nest objects deeper than a
// thread's stack reaches.
void walk(const SceneObject& root, std::vector<CanvasItem>& out) {
    struct Level {
        const SceneObject* object;
        Matrix4x4 matrix;
        bool clipped;
        Rect clip;
        // Index of the child to visit when this level is on top again.
        std::size_t next;
    };
    std::vector<Level> stack;
    // Emits an object's graphics before its children are visited, so a parent lies under its
    // children. Disabled components are skipped, but the children are still walked.
    auto enter = [&](const SceneObject& o, const Matrix4x4& m, bool clipped, Rect clip) {
        for (std::size_t i = 0; i < o.componentCount(); ++i) {
            auto* c = o.component(i);
            if (!c->alive() || !c->enabled()) continue;
            if (auto* g = dynamic_cast<Graphic*>(c)) out.push_back({g, m, clipped, clip});
        }
        if (o.childCount() == 0) return;
        // The clip is narrowed after the object's own graphics were emitted, so a mask cuts its
        // descendants and not itself. Nested masks intersect.
        if (auto* mask = o.getComponent<Mask>(); mask && mask->enabled())
            if (auto* rt = RectTransform::of(const_cast<SceneObject&>(o))) {
                const Rect box = boxOf(m, rt->rect());
                clip = clipped ? overlap(clip, box) : box;
                clipped = true;
            }
        stack.push_back({&o, m, clipped, clip, 0});
    };
    enter(root, Matrix4x4::identity(), false, {});
    while (!stack.empty()) {
        Level& top = stack.back();
        if (top.next == top.object->childCount()) {
            stack.pop_back();
            continue;
        }
        // The index moves on before enter(), whose push_back may move the levels and leave `top`
        // dangling. For the same reason the child's matrix is a fresh product and the clip is
        // passed by value.
        const SceneObject& child = *top.object->child(top.next++);
        if (!child.activeSelf() || child.destroyed()) continue;
        enter(child, top.matrix * localMatrixOf(child), top.clipped, top.clip);
    }
}

// Copies the whole vertex first, so colour and texture coordinates pass through and the position
// alone changes.
void transformInto(const Matrix4x4& m, const UIVertex& v, UIVertex& out) {
    out = v;
    const Vector3 p = m.multiplyPoint3x4({v.x, v.y, v.z});
    out.x = p.x;
    out.y = p.y;
    out.z = p.z;
}

}  // namespace

// An inactive or disabled canvas leaves the list empty. The walk itself doesn't test the root
// object, so this check stands in for it.
void collectItems(Canvas& canvas, std::vector<CanvasItem>& out) {
    out.clear();
    if (!canvas.isActiveAndEnabled()) return;
    walk(canvas.sceneObject(), out);
}

// Null when no system is installed, when its layout step is no longer joined, or when another
// engine is running. Callers must test for it.
CanvasSystem* CanvasSystem::current() {
    auto& s = slot();
    if (!s || !s->layout_.joined() || s->engine_ != Engine::current()) return nullptr;
    return s.get();
}

CanvasSystem& CanvasSystem::install(Engine& engine) {
    if (auto* s = current(); s && s->engine_ == &engine) return *s;
    // The new system is constructed, and has joined the phases, before reset() destroys the old
    // one. Plain new is used because the constructor is private.
    slot().reset(new CanvasSystem(engine));
    return *slot();
}

CanvasSystem::CanvasSystem(Engine& engine) : engine_(&engine) {
    // The callbacks capture `this`, so the system must keep its address while it is joined; slot()
    // owns it on the heap.
    layout_ = engine.phases().join(FramePhase::Canvas, PhaseOrder::layout, "canvas layout",
                                   [this] { layout(); });
    rebuild_ = engine.phases().join(FramePhase::Canvas, PhaseOrder::rebuild, "canvas rebuild",
                                    [this] { rebuild(); });
    render_ = engine.phases().join(FramePhase::Render, PhaseOrder::overlays, "canvas draw", [this] {
        if (auto* d = Device::current()) draw(*d);
    });
    // Once per process: the scene renderer outlives every engine; the system it reaches is the
    // running one's.
    static const bool hooked = [] {
        // Looks the system up at each call instead of capturing `this`, which would dangle once
        // install() replaces the system.
        SceneRenderer::instance().afterRenderers.push_back([](Device& d, Camera& c) {
            if (auto* s = current()) s->drawFor(d, c);
        });
        return true;
    }();
    (void)hooked;
}

// Also called by the event system before it hit-tests, so it can run more than once in a frame and
// must not count on being the first run.
void CanvasSystem::layout() {
    for (auto* c : Canvas::sorted()) {
        c->updateRoot();
        auto& root = c->rectTransform();
        layoutTree(root);
        root.sync(true);
        notifyTree(root);
    }
}

void CanvasSystem::rebuild() {
    // The statistics restart here, not in draw(), because camera canvases and overlays are drawn
    // separately and add to the same totals.
    drawCalls_ = vertices_ = 0;
    breaks_ = {};
    Graphic::rebuildDirty();
    FontTextures::uploadAll();
}

// A null target is the screen. The earlier target is put back so that later drawing in the phase
// goes where it did before.
void CanvasSystem::draw(Device& device) {
    RenderTarget* before = device.target();
    device.setTarget(nullptr);
    for (auto* c : Canvas::sorted())
        if (!c->camera()) drawCanvas(device, *c);
    device.setTarget(before);
}

void CanvasSystem::drawFor(Device& device, Camera& camera) {
    for (auto* c : Canvas::sorted())
        if (c->camera() == &camera) drawCanvas(device, *c);
}

void CanvasSystem::drawCanvas(Device& device, Canvas& canvas) {
    collectItems(canvas, items_);
    if (items_.empty()) return;
    const auto* cam = canvas.camera();
    // Without a camera one world unit is one pixel, and the wide depth range keeps graphics with a
    // z offset from being cut away.
    const Matrix4x4 vp = cam ? cam->viewProjection()
                             : Matrix4x4::ortho(0, float(device.screenWidth()), 0,
                                                float(device.screenHeight()), -100000, 100000);
    // Batched vertices are already in the canvas root's space, so one matrix serves all of its
    // batches.
    const Matrix4x4 mvp = vp * canvas.rectTransform().localToWorldMatrix();
    // An overlay canvas draws over the whole screen: its world space is the screen's pixels.
    toPixels_.reset();
    if (!cam) toPixels_ = canvas.rectTransform().localToWorldMatrix();
    const auto& fallback = defaultUIMaterial();
    // What each item draws with and where, for the order.
    bounds_.clear();
    keys_.clear();
    textures_.clear();
    // Compacts items_ in place. `kept` never passes the item being read, so nothing unread is
    // overwritten, and items_, bounds_, keys_ and textures_ stay parallel by index.
    std::size_t kept = 0;
    for (auto& item : items_) {
        Graphic& g = *item.graphic;
        if (g.drawnMesh().currentVertCount() == 0 || !g.sceneObject().activeInHierarchy()) continue;
        Rect box = boxOf(item.toCanvas, g.meshBounds());
        // What a mask hides can't cover anything, so the smaller box leaves batchOrder() more
        // freedom.
        if (item.clipped) box = overlap(box, item.clip);
        auto own = g.hasOwnMaterial() ? g.material() : nullptr;
        items_[kept++] = item;
        bounds_.push_back(box);
        keys_.push_back({own ? own.get() : fallback.get(), nullptr});
        // textures_ owns a reference to each texture, so the raw pointers in keys_ stay valid
        // through ordering and drawing.
        textures_.push_back(g.mainTexture());
        keys_.back().texture = textures_.back().get();
    }
    items_.resize(kept);
    batchOrder(bounds_, keys_, order_);
    for (int i : order_) {
        Graphic& g = *items_[std::size_t(i)].graphic;
        const auto* m = static_cast<const Material*>(keys_[std::size_t(i)].material);
        const auto& tex = textures_[std::size_t(i)];
        // flush() must come before the new material and texture are stored, because it draws with
        // the old ones and then clears them. An item that was clipped away entirely leaves the
        // batch empty, and its key is simply replaced.
        if (!batch_.empty() && (m != material_ || tex != texture_)) {
            // When both differ, the break counts as a material break.
            ++(m != material_ ? breaks_.material : breaks_.texture);
            flush(device, mvp);
        }
        // material_ is a raw pointer, so a graphic's own material is held here until its batch has
        // been drawn.
        if (g.hasOwnMaterial()) materialHold_ = g.material();
        material_ = m;
        texture_ = tex;
        append(items_[std::size_t(i)], m == fallback.get() && (!tex || tex->opaque()));
    }
    if (!batch_.empty()) ++breaks_.canvas;
    flush(device, mvp);
}

// Overlapping items never swap: with different keys the later one gets a higher layer, and with
// equal keys they share a group or the later one is higher, so the stable sort keeps their order.
// Three rows of icon and label, numbered 0 to 5, get layers 0,1,0,1,0,1 and come out as
// 0,2,4,1,3,5: two runs instead of six.
void batchOrder(const std::vector<Rect>& bounds, const std::vector<BatchKey>& keys,
                std::vector<int>& order) {
    const int n = int(bounds.size());
    order.resize(std::size_t(n));
    for (int i = 0; i < n; ++i) order[std::size_t(i)] = i;
    // Beyond this the pairwise test costs more than the draw calls it saves.
    constexpr int kLimit = 2048;
    if (n < 2 || n > kLimit) return;
    // The comparisons are strict, so boxes that merely share an edge, such as adjoining rows,
    // don't count as overlapping.
    auto overlaps = [](const Rect& a, const Rect& b) {
        return a.xMin() < b.xMax() && b.xMin() < a.xMax() && a.yMin() < b.yMax() &&
               b.yMin() < a.yMax();
    };
    // A layer per item: above every earlier item it overlaps, one higher where the key differs.
    // Within a layer items are gathered by key, in the order their keys first appear.
    std::vector<int> layer(std::size_t(n), 0);
    std::vector<int> firstOfKey(std::size_t(n), 0);
    for (int i = 0; i < n; ++i) {
        int l = 0;
        for (int j = 0; j < i; ++j)
            if (overlaps(bounds[std::size_t(i)], bounds[std::size_t(j)]))
                l = std::max(l, layer[std::size_t(j)] +
                                    (keys[std::size_t(i)] == keys[std::size_t(j)] ? 0 : 1));
        layer[std::size_t(i)] = l;
        // Groups are ranked by the first index that uses their key, not by pointer value, so the
        // order doesn't depend on memory addresses.
        int first = i;
        for (int j = 0; j < i; ++j)
            if (keys[std::size_t(j)] == keys[std::size_t(i)]) {
                first = firstOfKey[std::size_t(j)];
                break;
            }
        firstOfKey[std::size_t(i)] = first;
    }
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const auto ua = std::size_t(a), ub = std::size_t(b);
        if (layer[ua] != layer[ub]) return layer[ua] < layer[ub];
        return firstOfKey[ua] < firstOfKey[ub];
    });
}

void CanvasSystem::append(const CanvasItem& item, bool opaqueLook) {
    const auto& verts = item.graphic->drawnMesh().vertices();
    const auto& idx = item.graphic->drawnMesh().indices();
    const auto base = std::uint32_t(batch_.size());
    // ANDing the alphas leaves 255 only if each one is 255; a single 254 gives 254 and turns
    // blending on. Once false, the flag stays so until flush().
    if (opaque_) {
        std::uint8_t alpha = opaqueLook ? 255 : 0;
        for (const auto& v : verts) alpha &= v.a;
        opaque_ = alpha == 255;
    }
    // Reads texture_, so drawCanvas() must set it before appending. The combined matrix takes the
    // graphic's own space to screen pixels, and exists for overlay canvases alone.
    if (onPixels_) {
        const auto* t = texture_.get();
        onPixels_ = toPixels_ && t && t->filter() == TextureFilter::Bilinear &&
                    texelsOnPixels(verts, idx, *toPixels_ * item.toCanvas, float(t->width()),
                                   float(t->height()));
    }
    if (!item.clipped) {
        const std::size_t start = batch_.size();
        batch_.resize(start + verts.size());
        for (std::size_t i = 0; i < verts.size(); ++i)
            transformInto(item.toCanvas, verts[i], batch_[start + i]);
        // Mesh indices start at 0 and are shifted past what the batch holds: after a first quad of
        // 4 vertices, 0,1,2 become 4,5,6.
        for (auto i : idx) indices_.push_back(base + i);
        return;
    }
    UIVertex a, b, c;
    // Clipping works on single triangles, as each may be cut into a different shape. Indices left
    // over after the last full triangle are ignored.
    for (std::size_t i = 0; i + 2 < idx.size(); i += 3) {
        transformInto(item.toCanvas, verts[idx[i]], a);
        transformInto(item.toCanvas, verts[idx[i + 1]], b);
        transformInto(item.toCanvas, verts[idx[i + 2]], c);
        clipTriangle(a, b, c, item.clip, batch_, indices_);
    }
}

void CanvasSystem::flush(Device& device, const Matrix4x4& mvp) {
    if (!indices_.empty() && material_) {
        DrawState st;
        st.texture = texture_.get();
        st.mvp = mvp;
        // Order alone decides what is on top, which is why batchOrder() must keep overlapping
        // items in sequence.
        st.depthTest = false;
        st.blend = opaque_ ? BlendMode::Opaque : BlendMode::Alpha;
        st.texelsOnPixels = onPixels_;
        device.draw(batch_, indices_, *material_, st);
        ++drawCalls_;
        vertices_ += int(batch_.size());
    }
    // The reset runs even when nothing was drawn, so the next batch starts with both flags true
    // and no references are held on.
    batch_.clear();
    indices_.clear();
    materialHold_.reset();
    texture_.reset();
    material_ = nullptr;
    opaque_ = true;
    onPixels_ = true;
}

}  // namespace engine::canvas
