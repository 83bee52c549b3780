/*
 * Draws the active cameras in turn, runs their post-process hooks and tells scene objects whether
 * a camera drew them. For a camera with hooks, the scene goes into a pooled image that the hooks
 * pass along; otherwise it goes straight to the camera's target. Drawing culls and sorts the
 * renderers, gathers neighbours of equal state into a shared batch, and flushes that batch with
 * the current camera's matrix. Objects seen are collected across the cameras, so visibility is
 * settled only after the last one.
 */
#include "engine/gfx/scene_renderer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/profile/profile.h"
#include "engine/core/transform.h"
#include "engine/gfx/camera.h"
#include "engine/gfx/device.h"
#include "engine/gfx/post_process.h"

namespace engine {
namespace {

// Conservative: culled only when all eight corners are outside one clip plane.
bool inView(const Matrix4x4& vp, const Bounds& b) {
    if (b.empty) return false;
    Vector4 c[8];
    // The bits of i pick the corner: i = 5 (binary 101) takes max.x, min.y and max.z.
    for (int i = 0; i < 8; ++i)
        c[i] = vp * Vector4{i & 1 ? b.max.x : b.min.x, i & 2 ? b.max.y : b.min.y,
                            i & 4 ? b.max.z : b.min.z, 1};
    auto allOut = [&](auto outside) {
        for (auto& p : c)
            if (!outside(p)) return false;
        return true;
    };
    // Comparing with w instead of dividing by it keeps the test valid for corners behind the eye,
    // where w can be negative. A box wider than the view stays: with w = 1 and corners at x = -3
    // and 3, neither side plane has all eight outside.
    return !(allOut([](const Vector4& p) { return p.x < -p.w; }) ||
             allOut([](const Vector4& p) { return p.x > p.w; }) ||
             allOut([](const Vector4& p) { return p.y < -p.w; }) ||
             allOut([](const Vector4& p) { return p.y > p.w; }) ||
             allOut([](const Vector4& p) { return p.z < -p.w; }) ||
             allOut([](const Vector4& p) { return p.z > p.w; }));
}

bool fullViewport(const Camera& c) {
    return c.viewport.x <= 0 && c.viewport.y <= 0 && c.viewport.x + c.viewport.width >= 1 &&
           c.viewport.y + c.viewport.height >= 1;
}

// The size is cut to what is left after the rounded origin. On a target 1281 wide, x = 0.5 rounds
// to 641, so w is at most 640 and cannot run past the edge.
void viewportPixels(const Camera& c, RenderTarget* t, const Device& d, int& x, int& y, int& w,
                    int& h) {
    int tw = t ? t->width() : d.screenWidth(), th = t ? t->height() : d.screenHeight();
    x = int(std::lround(std::clamp(c.viewport.x, 0.0f, 1.0f) * float(tw)));
    y = int(std::lround(std::clamp(c.viewport.y, 0.0f, 1.0f) * float(th)));
    w = std::min(c.pixelWidth(), tw - x);
    h = std::min(c.pixelHeight(), th - y);
}

}  // namespace

SceneRenderer& SceneRenderer::instance() {
    static SceneRenderer r;
    return r;
}

void SceneRenderer::renderCameras(Device& device) {
    auto cameras = Camera::active();
    // With no camera to clear the screen, it is cleared to black here.
    if (cameras.empty()) {
        device.setTarget(nullptr);
        device.clear(true, true, Color::black());
    }
    for (auto* c : cameras) renderCamera(device, *c);
    device.setTarget(nullptr);
    updateVisibility();
}

void SceneRenderer::renderCamera(Device& device, Camera& camera) {
    RenderTarget* final = camera.targetTexture.get();
    if (final && final->released()) return;  // nothing left to draw into
    if (camera.pixelWidth() < 1 || camera.pixelHeight() < 1) return;
    profile::Zone zone("camera");
    if (zone.recording()) zone.rename(profile::intern("camera " + camera.sceneObject().name()));

    std::vector<PostProcess*> hooks;
    auto& obj = camera.sceneObject();
    for (std::size_t i = 0; i < obj.componentCount(); ++i) {
        auto* c = obj.component(i);
        if (!c->alive() || !c->isActiveAndEnabled()) continue;
        if (auto* h = dynamic_cast<PostProcess*>(c)) hooks.push_back(h);
    }
    RenderTarget* before = device.target();
    // A device without render targets cannot hold the images between hooks, so the hooks are
    // skipped and the scene is drawn directly.
    if (hooks.empty() || !device.supportsRenderTargets()) {
        drawScene(device, camera, final, false);
        device.setTarget(before);
        return;
    }

    const int w = camera.pixelWidth(), h = camera.pixelHeight();
    const bool full = fullViewport(camera);
    auto& pool = device.temporaries();
    auto source = pool.get(w, h, 24);
    drawScene(device, camera, source.get(), true);
    for (std::size_t i = 0; i < hooks.size(); ++i) {
        bool last = i + 1 == hooks.size();
        // Only the last hook of a full-viewport camera writes the final target itself. A hook
        // covers its whole destination, so for a partial viewport it gets a pooled image instead,
        // which is placed afterwards. Two hooks on a full viewport go source, pooled image, final.
        std::shared_ptr<RenderTarget> dest = last && full ? nullptr : pool.get(w, h, 0);
        RenderTarget* into = dest ? dest.get() : final;
        try {
            hooks[i]->onRenderImage(*source, into);
        } catch (...) {
            auto* c = dynamic_cast<Component*>(hooks[i]);
            Engine::reportException(std::current_exception(),
                                    (c ? c->typeName() : std::string("post-process")) +
                                        ".onRenderImage on '" + obj.path() + "'");
        }
        // The output was taken from the pool while the input was still held, so a hook never reads
        // the image it writes. The output then becomes the next hook's input.
        pool.release(source);
        source = dest;
    }
    // Null when the last hook already wrote the final target.
    if (source) {
        // The last image goes into the camera's part of its target.
        int x, y, vw, vh;
        viewportPixels(camera, final, device, x, y, vw, vh);
        device.pass(*source, final, nullptr, x, y, vw, vh);
        pool.release(source);
    }
    device.setTarget(before);
}

void SceneRenderer::drawScene(Device& device, Camera& camera, RenderTarget* target,
                              bool wholeTarget) {
    device.setTarget(target);
    if (!wholeTarget) {
        int x, y, w, h;
        viewportPixels(camera, target, device, x, y, w, h);
        device.setViewport(x, y, w, h);
    }
    switch (camera.clearFlags) {
        case CameraClear::SolidColor:
            device.clear(true, true, camera.backgroundColor);
            break;
        case CameraClear::DepthOnly:
            device.clear(false, true);
            break;
        case CameraClear::Nothing:
            break;
    }

    viewProjection_ = camera.viewProjection();
    const Matrix4x4& vp = viewProjection_;
    order_.clear();
    for (auto* r : Renderer::all())
        if (r->drawable()) order_.push_back(r);
    // Stable, so renderers of equal order keep their attach order.
    std::stable_sort(order_.begin(), order_.end(), [](const Renderer* a, const Renderer* b) {
        return a->sortingOrder < b->sortingOrder;
    });

    batch_.clear();
    for (auto* r : order_) {
        const Matrix4x4 world = Transform::of(r->sceneObject()).localToWorldMatrix();
        if (!inView(vp, r->worldBounds(world))) continue;
        // Recorded once per camera that sees the object, so duplicates are expected here.
        seen_.emplace_back(&r->sceneObject());
        Pending p{r->material ? r->material.get() : device.spriteMaterial().get(), r->texture(),
                  r->depthTest()};
        // The flush must come before pending_ is replaced, because the batch still belongs to the
        // old state. States A, A, B, A give three draws: sorting is never changed to join the two
        // A runs.
        if (!batch_.indices.empty() &&
            (p.material != pending_.material || p.texture != pending_.texture ||
             p.depthTest != pending_.depthTest))
            flush(device);
        pending_ = p;
        scratch_.clear();
        r->appendGeometry(scratch_, world);
        // Indices in scratch_ count from zero, so they are shifted by the vertices already
        // batched: after 4 vertices, 0, 1, 2 become 4, 5, 6.
        const auto base = std::uint32_t(batch_.vertices.size());
        batch_.vertices.insert(batch_.vertices.end(), scratch_.vertices.begin(),
                               scratch_.vertices.end());
        for (auto i : scratch_.indices) batch_.indices.push_back(base + i);
    }
    // Draws the last run, which no state change has flushed, before the callbacks add their own
    // drawing.
    flush(device);
    for (auto& f : afterRenderers) f(device, camera);
}

void SceneRenderer::flush(Device& device) {
    if (batch_.indices.empty()) return;
    DrawState st;
    st.texture = pending_.texture;
    // The vertices are already in world space, so the camera's matrix alone serves the whole
    // batch.
    st.mvp = viewProjection_;
    st.depthTest = pending_.depthTest;
    st.blend = BlendMode::Alpha;
    device.draw(batch_.vertices, batch_.indices, *pending_.material, st);
    batch_.clear();
}

void SceneRenderer::updateVisibility() {
    auto byAddress = [](const Ref<SceneObject>& a, const Ref<SceneObject>& b) {
        return std::less<>{}(a.get(), b.get());
    };
    std::sort(seen_.begin(), seen_.end(), byAddress);
    seen_.erase(std::unique(seen_.begin(), seen_.end()), seen_.end());
    // Both searches need seen_ sorted by address. If the last frame saw A and B and this one B and
    // C, A is set invisible here, then B and C visible below.
    for (auto& o : visible_)
        if (o && !std::binary_search(seen_.begin(), seen_.end(), o, byAddress))
            o->setVisible(false);
    for (auto& o : seen_)
        if (o) o->setVisible(true);
    // This frame's list becomes the one the next frame compares with.
    std::swap(visible_, seen_);
    seen_.clear();
}

}  // namespace engine
