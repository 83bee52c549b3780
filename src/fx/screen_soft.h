#pragma once
// Bloom and vignette on a camera's image: a post-process hook of five full-screen passes over
// quarter-size temporaries (downsample, bright, two diagonal blurs, combine). The scripts hand it
// the four shaders through Init and tune the public fields while it runs; each frame reads them
// afresh.
#include <memory>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/gfx/material.h"
#include "engine/gfx/post_process.h"
#include "engine/gfx/shader.h"

namespace Game::Scene {

class ScreenSoft : public engine::Component, public engine::PostProcess {
  public:
    float _BloomIntensity = 0.7f;
    float _Threshold = 0.8f;
    float _Range = 0.04f;
    float _Minus = 0.03f;
    engine::Vector2 _Center{0.5f, 0.65f};
    float _Smoothness = 2;
    engine::Color _Color{0, 0, 0, 1};
    float _VignetteIntensity = 1;

    // Enabled when the device runs image effects and all four shaders are there and supported;
    // disabled otherwise, in which case the camera's image is shown as it is.
    void Init(std::shared_ptr<engine::Shader> downsampleSD, std::shared_ptr<engine::Shader> blurSD,
              std::shared_ptr<engine::Shader> brightSD, std::shared_ptr<engine::Shader> combineSD);

    void onRenderImage(engine::RenderTarget& src, engine::RenderTarget* dest) override;

    std::string typeName() const override { return "ScreenSoft"; }

  private:
    static std::shared_ptr<engine::Material> CreateMaterial(
        const std::shared_ptr<engine::Shader>& sd);

    // Owned by the component and made afresh by each Init; never part of a scene file.
    std::shared_ptr<engine::Material> _Downsample;
    std::shared_ptr<engine::Material> _Blur;
    std::shared_ptr<engine::Material> _Bright;
    std::shared_ptr<engine::Material> _Combine;
};

}  // namespace Game::Scene
