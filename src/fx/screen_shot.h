#pragma once
// A blurred, colour-blended snapshot of what a camera sees, for dialog backgrounds: the camera
// is drawn once at a quarter of its size, blurred along both diagonals, blended with a colour,
// enlarged to half size and blurred along both diagonals again. The shaders are class-wide and
// set once by the scripts.
#include <memory>

#include "engine/core/math.h"
#include "engine/gfx/camera.h"
#include "engine/gfx/render_target.h"
#include "engine/gfx/shader.h"

class ScreenShot {
  public:
    // The colour blend ("_Color", "_NewAlpha"), the blur ("_Offset") and the enlarging copy.
    static inline std::shared_ptr<engine::Shader> bc;
    static inline std::shared_ptr<engine::Shader> gb;
    static inline std::shared_ptr<engine::Shader> sp;

    static void setup(std::shared_ptr<engine::Shader> shader1,
                      std::shared_ptr<engine::Shader> shader2,
                      std::shared_ptr<engine::Shader> shader3);

    // A new render target of half the camera's pixel size that the caller owns, or nullptr
    // (nothing made) when the device has no render targets or a shader is missing or
    // unsupported. Renders the camera now; afterwards the camera draws to the screen again,
    // whatever target it had. `spreadRange` scales the blur steps. Throws
    // std::invalid_argument without a camera.
    static std::shared_ptr<engine::RenderTarget> GenerateBlurBlendColorScreenShot(
        engine::Camera* camera, const engine::Color& blendColor, float spreadRange = 3.0f);
};
