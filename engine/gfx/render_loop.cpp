/*
 * Hooks the device into the engine's frame phases: one callback begins the frame and draws the
 * cameras, another presents and ends the frame, and readbacks join the Present phase under their
 * own order value. The callbacks capture `this`, so the object must stay where it is while they
 * are registered.
 */
#include "engine/gfx/render_loop.h"

#include "engine/gfx/scene_renderer.h"

namespace engine {

RenderLoop::RenderLoop(Engine& engine, Device& device, std::function<void()> present)
    : engine_(engine), device_(device), present_(std::move(present)) {
    render_ = engine_.phases().join(FramePhase::Render, PhaseOrder::cameras, "cameras", [this] {
        device_.beginFrame();
        SceneRenderer::instance().renderCameras(device_);
    });
    show_ = engine_.phases().join(FramePhase::Present, PhaseOrder::show, "present", [this] {
        // An empty `present_` skips only the showing; the device's frame still ends.
        if (present_) present_();
        device_.endFrame();
    });
}

void RenderLoop::addReadback(std::string name, std::function<void(Device&)> fn) {
    readbacks_.push_back(engine_.phases().join(FramePhase::Present, PhaseOrder::readback,
                                               std::move(name),
                                               [this, f = std::move(fn)] { f(device_); }));
}

}  // namespace engine
