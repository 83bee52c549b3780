#pragma once
// The player's graphics options: window or not, size, renderer, screenshots and the device's
// capability switches.
#include <cstdint>
#include <string>
#include <vector>

namespace player {

enum class Renderer { Gl, Null };

struct GraphicsOptions {
    bool window = false;    // --window: a window on the display, or fail
    bool headless = false;  // --headless: no window (offscreen GL, or nothing on the null device)
    int width = 1280, height = 720;
    Renderer renderer = Renderer::Gl;
    std::string screenshot;             // the last frame as PNG when the run ends
    std::uint64_t screenshotEvery = 0;  // every Nth frame as DIR/frame-NNNNNN.png
    std::string screenshotDir;
    bool noRenderTargets = false;
    bool noImageEffects = false;
    std::vector<std::string> unsupportedShaders;
};

// Takes args[i] (and its values, moving i past them) when it is a graphics option; false when
// it is not one. Throws std::invalid_argument with a message for the user.
bool parseGraphicsOption(GraphicsOptions& g, const std::vector<std::string>& args, std::size_t& i);
// The checks across options, once all are read.
void checkGraphicsOptions(const GraphicsOptions& g);
std::string graphicsUsage();

}  // namespace player
