#pragma once
// A camera: draws the scene's renderers as seen from its object (looking down its -z axis, y
// up) into its target (nullptr: the screen), within its viewport. The render step draws every
// enabled camera once a frame, lower depth first; render() draws one now, inside the frame.
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/enum_names.h"
#include "engine/core/math.h"
#include "engine/core/matrix.h"
#include "engine/gfx/render_target.h"

namespace engine {

enum class CameraClear { SolidColor, DepthOnly, Nothing };
constexpr EnumNames<CameraClear, 3> enumNames(CameraClear) {
    return {"CameraClearFlags",
            {{{"SolidColor", CameraClear::SolidColor},
              {"DepthOnly", CameraClear::DepthOnly},
              {"Nothing", CameraClear::Nothing}}}};
}

class Camera : public Component {
  public:
    ~Camera() override;

    CameraClear clearFlags = CameraClear::SolidColor;
    Color backgroundColor{0.1f, 0.12f, 0.16f, 1};
    float depth = 0;
    bool orthographic = true;
    float orthographicSize = 5;  // half the view's height, in units
    float fieldOfView = 60;      // degrees, vertical
    float nearClip = 0.3f, farClip = 1000;
    // Normalised to the target: (0, 0, 1, 1) is all of it.
    Rect viewport{0, 0, 1, 1};
    std::shared_ptr<RenderTarget> targetTexture;

    // The viewport in pixels of the target.
    int pixelWidth() const;
    int pixelHeight() const;
    float aspect() const;

    Matrix4x4 viewMatrix() const;
    Matrix4x4 projectionMatrix() const;
    Matrix4x4 viewProjection() const { return projectionMatrix() * viewMatrix(); }
    // Screen points are in pixels of the target, origin lower left, z the distance from the
    // camera in units.
    Vector3 worldToScreenPoint(Vector3 world) const;
    Vector3 screenToWorldPoint(Vector3 screen) const;

    // Renders now, with the post-process hooks, on the installed device.
    void render();

    // Enabled cameras on active objects, lower depth first (equal depths in attach order).
    static std::vector<Camera*> active();

    std::string typeName() const override { return "Camera"; }

  protected:
    void awake() override;
};

}  // namespace engine
