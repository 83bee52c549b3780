/*
 * Opens the window and its device from the graphics options and hooks both into the engine's
 * frame. The constructor comes first; attach then stores the engine and the last-frame test that
 * readback uses, and finish belongs after the loop. Screenshots are written inside the frame by
 * readback, and tookLast_ tells finish whether the final one is already done.
 */
#include "app/player_graphics.h"

#include <cstdio>

#include "engine/core/log.h"
#include "engine/gfx/null/null_device.h"
#include "engine/gfx/opengl/gl_device.h"

namespace player {
namespace {

// The first match wins: the Null renderer gives Headless even when a window is asked for, and
// headless beats window.
engine::WindowMode modeFor(const GraphicsOptions& o) {
    if (o.renderer == Renderer::Null) return engine::WindowMode::Headless;
    if (o.headless) return engine::WindowMode::Offscreen;
    if (o.window) return engine::WindowMode::Visible;
    return engine::WindowMode::Auto;
}

}  // namespace

PlayerGraphics::PlayerGraphics(const GraphicsOptions& o) : options_(o) {
    engine::WindowOptions wo;
    wo.width = o.width;
    wo.height = o.height;
    wo.mode = modeFor(o);
    window_ = std::make_unique<engine::Window>(wo);
    if (o.renderer == Renderer::Null)
        device_ = std::make_unique<engine::NullDevice>(o.width, o.height);
    else
        device_ = std::make_unique<engine::GlDevice>(window_->width(), window_->height());
    auto& caps = device_->capabilities();
    caps.renderTargets = !o.noRenderTargets;
    caps.imageEffects = !o.noImageEffects;
    for (auto& s : o.unsupportedShaders) caps.unsupportedShaders.insert(s);
    if (!o.screenshotDir.empty()) std::filesystem::create_directories(o.screenshotDir);
}

// The loop holds the device and presents the window, and the events handler pumps the window, so
// both go first. The device goes before the window it was made for.
PlayerGraphics::~PlayerGraphics() {
    loop_.reset();
    events_.reset();
    device_.reset();
    window_.reset();
}

// The callbacks set here hold e by reference, so the engine must live as long as the window can
// call them.
void PlayerGraphics::attach(engine::Engine& e, std::function<bool()> lastFrame) {
    engine_ = &e;
    lastFrame_ = std::move(lastFrame);
    window_->onPause = [&e](bool paused) { e.queuePause(paused); };
    window_->onClose = [&e] { e.quit(); };
    window_->onResize = [this](int w, int h) { device_->setScreenSize(w, h); };
    events_ = e.phases().join(engine::FramePhase::Events, engine::PhaseOrder::window, "window",
                              [this] { window_->pumpEvents(); });
    loop_ = std::make_unique<engine::RenderLoop>(e, *device_, [this] { window_->present(); });
    if (!options_.screenshot.empty() || options_.screenshotEvery)
        loop_->addReadback("screenshots", [this](engine::Device& d) { readback(d); });
}

void PlayerGraphics::readback(engine::Device& d) {
    auto frame = engine_->time().frameCount;
    // Zero turns the series off, and testing it first keeps the modulo from dividing by zero. With
    // 50, frame 100 is written as frame-000100.png.
    if (options_.screenshotEvery && frame % options_.screenshotEvery == 0) {
        char name[32];
        std::snprintf(name, sizeof name, "frame-%06llu.png", frame);
        d.writePng(std::filesystem::path(options_.screenshotDir) / name);
    }
    if (!options_.screenshot.empty() && lastFrame_ && lastFrame_()) {
        d.writePng(options_.screenshot);
        tookLast_ = true;
    }
}

void PlayerGraphics::finish() {
    if (options_.screenshot.empty() || tookLast_) return;
    // The loop ended other than foreseen (an exception, no frame at all): what the screen holds.
    device_->writePng(options_.screenshot);
}

std::string PlayerGraphics::description() const {
    std::string d(device_->backendName());
    if (auto* gl = dynamic_cast<engine::GlDevice*>(device_.get()))
        d += " (" + gl->description() + ")";
    return d + " on " + std::string(window_->driver()) + ", " + std::to_string(window_->width()) +
           "x" + std::to_string(window_->height());
}

}  // namespace player
