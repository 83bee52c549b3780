#pragma once
// The player's window and its event pump, on SDL2. Four modes:
//  - Visible: a window on the display (x11 or wayland), with an OpenGL ES 3.0 context;
//  - Offscreen: SDL's offscreen driver, an EGL pbuffer on Mesa's software rasteriser, for CI
//    and headless runs that still render real pixels (on Windows, which has no EGL, a hidden
//    window with a WGL context);
//  - Headless: no video at all (for the null device); only SDL's event queue, so injected
//    input still arrives the way real events do;
//  - Auto: Visible when a display exists (DISPLAY or WAYLAND_DISPLAY; always on Windows), else
//    Offscreen.
// One window at a time per process. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/window/input.h"

union SDL_Event;
struct SDL_Window;

namespace engine {

enum class WindowMode { Auto, Visible, Offscreen, Headless };

struct WindowOptions {
    int width = 1280;
    int height = 720;
    std::string title = "Ambrel";
    WindowMode mode = WindowMode::Auto;
};

// A key by the platform's name for it ("tab", "`", "a", "space", "return", "escape"; any case);
// nullopt for a name it does not know.
std::optional<KeyCode> keyFromName(std::string_view name);

// Whether a display is there to open a window on.
bool displayAvailable();
std::string_view windowModeName(WindowMode m);

class Window {
  public:
    // Throws std::runtime_error with SDL's reason when it cannot be opened.
    explicit Window(const WindowOptions& options);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    static Window* current();

    // The mode it runs in (Auto resolved).
    WindowMode mode() const { return mode_; }
    // Whether a GL context was made (and is current).
    bool hasContext() const { return context_ != nullptr; }
    // SDL's video driver ("x11", "offscreen", "windows"), or "none" when headless.
    std::string_view driver() const { return driver_; }
    int width() const { return width_; }
    int height() const { return height_; }

    // Shows the frame drawn (swaps the buffers). Nothing when headless.
    void present();

    // Reads every queued event: feeds input(), and reports window changes through the
    // callbacks. Losing the focus or being minimised pauses, getting either back resumes, each
    // change once.
    void pumpEvents();
    bool closeRequested() const { return closeRequested_; }
    bool paused() const { return paused_; }

    std::function<void(bool paused)> onPause;
    std::function<void()> onClose;
    std::function<void(int width, int height)> onResize;

  private:
    // Opens the window with a GL context (OpenGL ES 3.0, or desktop 4.3 core); what failed, or
    // nothing.
    std::string openGl(const WindowOptions& o, std::uint32_t flags, bool desktop);
    void handle(const SDL_Event& e);
    void setPaused(bool p);

    WindowMode mode_;
    std::string driver_ = "none";
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    int width_, height_;
    bool closeRequested_ = false;
    bool paused_ = false;
    bool focused_ = true, minimized_ = false;
};

// Input and window events made up by tests and scripted runs. They go into SDL's queue and
// reach input() through the next pumpEvents(), exactly as the real ones do. Positions as
// input() reports them (pixels, origin lower-left). Throws std::logic_error when no window is
// open.
namespace inject {
void key(KeyCode k, bool down);
void text(std::string_view utf8);
void mouseMove(float x, float y);
void mouseButton(int button, bool down);
void scroll(float dx, float dy);
void touch(std::int64_t id, TouchPhase phase, float x, float y);
void focus(bool gained);
void minimize(bool minimized);
void close();
}  // namespace inject

}  // namespace engine
