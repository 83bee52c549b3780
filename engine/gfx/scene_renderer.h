#pragma once
// The render step of the frame: every active camera in depth order draws the renderers it sees,
// batched, through its post-process hooks; then the objects that some camera saw are told they
// became visible and the ones no camera sees any more that they became invisible (every
// component of the object hears it, disabled ones too). Runs in the frame loop's render phase.
#include <functional>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/scene_object.h"
#include "engine/gfx/renderer.h"

namespace engine {

class Camera;
class Device;

class SceneRenderer {
  public:
    // One frame: begins the device's frame, draws every camera, updates visibility, runs the
    // after-render callbacks (screenshots, then presenting) and ends the device's frame.
    void renderFrame(Device& device);
    // One camera now, hooks included.
    void renderCamera(Device& device, Camera& camera);

    // Called after the cameras, before the device's frame ends: the frame's pixels are there.
    std::vector<std::function<void()>> afterRender;

    // The process's scene renderer.
    static SceneRenderer& instance();

  private:
    void drawScene(Device& device, Camera& camera, RenderTarget* target, bool fullTarget);
    void flush(Device& device, const Camera& camera);
    void updateVisibility();

    struct Pending {
        const Material* material = nullptr;
        const Texture* texture = nullptr;
        bool depthTest = false;
    };
    Geometry batch_;
    Pending pending_;
    Geometry scratch_;
    std::vector<Renderer*> order_;
    std::vector<Ref<SceneObject>> visible_, seen_;
};

}  // namespace engine
