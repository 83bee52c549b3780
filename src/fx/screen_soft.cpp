#include "src/fx/screen_soft.h"

#include "engine/gfx/device.h"

namespace Game::Scene {
namespace {

using engine::TextureFilter;
using engine::TextureWrap;

void sampling(engine::Texture& t, TextureFilter f) {
    t.setFilter(f);
    t.setWrap(TextureWrap::Clamp);
}

// Hands the pool's targets back however the chain ends.
struct Temporaries {
    engine::TargetPool& pool;
    std::shared_ptr<engine::RenderTarget> a, b;
    ~Temporaries() {
        pool.release(a);
        pool.release(b);
    }
};

}  // namespace

std::shared_ptr<engine::Material> ScreenSoft::CreateMaterial(
    const std::shared_ptr<engine::Shader>& sd) {
    if (!sd || !sd->supported()) return nullptr;
    return std::make_shared<engine::Material>(sd);
}

void ScreenSoft::Init(std::shared_ptr<engine::Shader> downsampleSD,
                      std::shared_ptr<engine::Shader> blurSD,
                      std::shared_ptr<engine::Shader> brightSD,
                      std::shared_ptr<engine::Shader> combineSD) {
    if (engine::device().supportsImageEffects()) {
        _Downsample = CreateMaterial(downsampleSD);
        _Blur = CreateMaterial(blurSD);
        _Bright = CreateMaterial(brightSD);
        _Combine = CreateMaterial(combineSD);
        if (_Downsample && _Blur && _Bright && _Combine) {
            setEnabled(true);
            return;
        }
    }
    setEnabled(false);
}

void ScreenSoft::onRenderImage(engine::RenderTarget& src, engine::RenderTarget* dest) {
    auto& device = engine::device();
    const int W = src.width(), H = src.height();
    const int w = int(float(W) * 0.25f + 0.5f);
    const int h = int(float(H) * 0.25f + 0.5f);
    // Enabled without a successful Init (a scene that carries the component, a script that
    // switched it on), or an image too small to quarter: the camera's image as it is.
    if (!_Downsample || !_Blur || !_Bright || !_Combine || w < 1 || h < 1) {
        device.pass(src, dest);
        return;
    }

    auto& pool = device.temporaries();
    Temporaries t{pool, pool.get(w, h, 0), pool.get(w, w, 0)};
    if (!t.a || !t.b) {  // render targets switched off since the camera drew into src
        device.pass(src, dest);
        return;
    }
    auto& A = *t.a;
    auto& B = *t.b;

    sampling(src, TextureFilter::Bilinear);
    A.discardContents();
    _Downsample->setVector("_Offset", {1.0f / (4.0f * float(w)), 1.0f / (4.0f * float(h)), 0, 0});
    device.pass(src, &A, _Downsample.get());

    sampling(A, TextureFilter::Point);
    B.discardContents();
    _Bright->setFloat("_Threshold", _Threshold);
    _Bright->setFloat("_Intensity", _BloomIntensity);
    device.pass(A, &B, _Bright.get());

    // Along the two diagonals in turn, the across component scaled by H / W so that the step is
    // as long across the screen as up it.
    const float step = _Range / 7.0f;
    const float across = step / float(W) * float(H);
    sampling(B, TextureFilter::Bilinear);
    A.discardContents();
    _Blur->setVector("_Offset", {-across, step, 0, 0});
    device.pass(B, &A, _Blur.get());

    sampling(A, TextureFilter::Bilinear);
    B.discardContents();
    _Blur->setVector("_Offset", {across, step, 0, 0});
    device.pass(A, &B, _Blur.get());

    sampling(src, TextureFilter::Point);
    sampling(B, TextureFilter::Bilinear);
    _Combine->setTexture("_Bloom", t.b);
    _Combine->setFloat("_Minus", _Minus);
    _Combine->setVector("_Center", {_Center.x, _Center.y, 0, 0});
    _Combine->setFloat("_Smoothness", _Smoothness);
    _Combine->setColor("_Color", _Color);
    _Combine->setFloat("_Intensity", _VignetteIntensity);
    device.pass(src, dest, _Combine.get());
    // The material must not keep a pooled target alive past its return to the pool.
    _Combine->setTexture("_Bloom", nullptr);
}

}  // namespace Game::Scene
