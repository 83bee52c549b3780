#pragma once
// The cameras' work of a frame: every active camera in depth order draws the renderers it sees,
// batched, through its post-process hooks; then the objects that some camera saw are told they
// became visible and the ones no camera sees any more that they became invisible (every
// component of the object hears it, disabled ones too). RenderLoop runs it in the frame's
// Render phase.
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
    // Every camera, then the visibility notices. With no camera the screen is cleared black.
    void renderCameras(Device& device);
    // One camera now, hooks included.
    void renderCamera(Device& device, Camera& camera);

    // The process's scene renderer.
    static SceneRenderer& instance();

    // Called by each camera after its renderers, with its target and viewport still set and
    // before its post-processing: what a camera shows besides renderers (the canvases seen
    // through it) joins its image here.
    std::vector<std::function<void(Device&, Camera&)>> afterRenderers;

  private:
    void drawScene(Device& device, Camera& camera, RenderTarget* target, bool fullTarget);
    void flush(Device& device);
    void updateVisibility();

    struct Pending {
        const Material* material = nullptr;
        const Texture* texture = nullptr;
        bool depthTest = false;
    };
    Geometry batch_;
    Pending pending_;
    Matrix4x4 viewProjection_;
    Geometry scratch_;
    std::vector<Renderer*> order_;
    std::vector<Ref<SceneObject>> visible_, seen_;
};

}  // namespace engine
