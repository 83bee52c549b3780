#include "src/fx/screen_shot.h"

#include <stdexcept>

#include "engine/gfx/device.h"
#include "engine/gfx/material.h"

namespace {

using engine::RenderTarget;
using engine::TextureFilter;
using engine::TextureWrap;

bool usable(const std::shared_ptr<engine::Shader>& s) {
    return s && s->supported();
}

void bilinear(engine::Texture& t) {
    t.setFilter(TextureFilter::Bilinear);
    t.setWrap(TextureWrap::Clamp);
}

// The pool's targets go back, and the camera draws to the screen again, however the call ends.
struct Working {
    engine::TargetPool& pool;
    engine::Camera& camera;
    std::shared_ptr<RenderTarget> a, b, c, d;
    ~Working() {
        camera.targetTexture = nullptr;
        for (auto* t : {&a, &b, &c, &d}) pool.release(*t);
    }
};

}  // namespace

void ScreenShot::setup(std::shared_ptr<engine::Shader> shader1,
                       std::shared_ptr<engine::Shader> shader2,
                       std::shared_ptr<engine::Shader> shader3) {
    bc = std::move(shader1);
    gb = std::move(shader2);
    sp = std::move(shader3);
}

std::shared_ptr<RenderTarget> ScreenShot::GenerateBlurBlendColorScreenShot(
    engine::Camera* camera, const engine::Color& blendColor, float spreadRange) {
    if (!camera) throw std::invalid_argument("a screenshot needs a camera");
    auto& device = engine::device();
    if (!device.supportsRenderTargets() || !usable(bc) || !usable(gb) || !usable(sp))
        return nullptr;

    // Nothing refers to them once the call returns, so they go with it.
    engine::Material Mb(bc), Mg(gb), Ms(sp);
    const float s = spreadRange;
    const int PW = camera->pixelWidth(), PH = camera->pixelHeight();
    auto& pool = device.temporaries();
    Working k{pool, *camera, {}, {}, {}, {}};

    k.a = pool.get(PW / 4, PH / 4, 8);
    k.b = pool.get(PW / 4, PH / 4, 0);
    RenderTarget& A = *k.a;
    RenderTarget& B = *k.b;

    camera->targetTexture = k.a;
    A.discardContents();
    camera->render();
    camera->targetTexture = nullptr;
    bilinear(A);

    // Quarter size: a step of s / 500 up, the same length across (scaled by height over width),
    // along one diagonal and then the other.
    const float up4 = s / 500.0f;
    const float across4 = up4 / float(A.width()) * float(A.height());
    B.discardContents();
    Mg.setVector("_Offset", {across4, up4, 0, 0});
    device.pass(A, &B, &Mg);
    bilinear(B);

    A.discardContents();
    Mg.setVector("_Offset", {-across4, up4, 0, 0});
    device.pass(B, &A, &Mg);

    B.discardContents();
    Mb.setColor("_Color", blendColor);
    Mb.setFloat("_NewAlpha", 1);
    device.pass(A, &B, &Mb);

    k.c = pool.get(PW / 2, PH / 2, 0);
    k.d = pool.get(PW / 2, PH / 2, 0);
    RenderTarget& C = *k.c;
    RenderTarget& D = *k.d;

    C.discardContents();
    device.pass(B, &C, &Ms);
    pool.release(k.a);
    pool.release(k.b);
    k.a.reset();
    k.b.reset();
    bilinear(C);

    // Half size: the same step in pixels of the full image.
    const float up2 = s / 1000.0f;
    const float across2 = up2 / float(C.width()) * float(C.height());
    D.discardContents();
    Mg.setVector("_Offset", {across2, up2, 0, 0});
    device.pass(C, &D, &Mg);

    auto E = device.createRenderTarget({D.width(), D.height(), 0});
    bilinear(D);
    E->discardContents();
    Mg.setVector("_Offset", {-across2, up2, 0, 0});
    device.pass(D, E.get(), &Mg);

    pool.release(k.c);
    pool.release(k.d);
    k.c.reset();
    k.d.reset();
    bilinear(*E);
    return E;
}
