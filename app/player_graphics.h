#pragma once
// What the player draws with: the window (or its offscreen or headless stand-in), the device
// on it, the device's place in the frame loop, the window's events and the screenshots.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/graphics_options.h"
#include "engine/core/engine.h"
#include "engine/gfx/device.h"
#include "engine/gfx/render_loop.h"
#include "engine/window/window.h"

namespace player {

class PlayerGraphics {
  public:
    // Opens the window and makes the device, before any scene exists. Throws
    // std::runtime_error when neither can be had.
    explicit PlayerGraphics(const GraphicsOptions& options);
    ~PlayerGraphics();

    // Joins the engine's frame: events, rendering, readback, presenting. `lastFrame` says,
    // during a frame, whether the run ends after it (for --screenshot).
    void attach(engine::Engine& engine, std::function<bool()> lastFrame);
    // After the loop: writes --screenshot if no frame took it.
    void finish();

    engine::Device& device() { return *device_; }
    engine::Window& window() { return *window_; }
    // "opengl on offscreen (llvmpipe ...), 1280x720" for the log.
    std::string description() const;

  private:
    void readback(engine::Device& d);

    GraphicsOptions options_;
    std::unique_ptr<engine::Window> window_;
    std::unique_ptr<engine::Device> device_;
    std::unique_ptr<engine::RenderLoop> loop_;
    engine::PhaseHandle events_;
    engine::Engine* engine_ = nullptr;
    std::function<bool()> lastFrame_;
    bool tookLast_ = false;
};

}  // namespace player
