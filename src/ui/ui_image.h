#pragma once
// The image widget of the game's screens: the canvas's image with a grey mode. Turning grey
// draws the image through a copy of its material with the grey variant of its shader; turning
// back gives it the material it had. The grey shaders are looked up by name once per process,
// on first need, unless a script set them first.
#include <memory>

#include "engine/canvas/image.h"
#include "engine/gfx/material.h"
#include "engine/gfx/shader.h"

namespace Korvane::ui {

class UIImage : public engine::canvas::Image {
  public:
    static std::shared_ptr<engine::Shader> GreyShader;
    static std::shared_ptr<engine::Shader> GreyETCShader;
    // Forgets both shaders and the warnings given (for a new device).
    static void resetGreyShaders();

    void SetGrey(bool value);
    bool isGrey() const { return _isGrey; }

    std::string typeName() const override { return "UIImage"; }

  protected:
    void awake() override;

  private:
    std::shared_ptr<engine::Material> _originalMaterial;
    // Whether the image had a material of its own, or drew with the default one.
    bool _hadOwnMaterial = false;
    bool _isGrey = false;
};

}  // namespace Korvane::ui
