/*
 * Opens one SDL window with a GL context, or just SDL's event queue when headless, and turns
 * queued events into calls on input() and the window's callbacks. The constructor settles the
 * mode, starts or restarts SDL's video for it, then creates window and context. Each pumpEvents()
 * begins a new input frame and passes every event through handle(), which also derives the paused
 * state from focus and minimising. The inject functions build SDL events and queue them, so
 * made-up input takes the same path at the next pump and needs an open window.
 */
#include "engine/window/window.h"

#include <SDL2/SDL.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace engine {
namespace {

#ifdef _WIN32
constexpr const char* kDesktopDrivers = "windows";
constexpr const char* kOffscreenDriver = "windows";
constexpr bool kOffscreenHidden = true;
#else
constexpr const char* kDesktopDrivers = "x11,wayland";
constexpr const char* kOffscreenDriver = "offscreen";
constexpr bool kOffscreenHidden = false;
#endif

// Set as the constructor's last step, so one that throws leaves no window registered.
Window* gCurrent = nullptr;
// SDL's video, once up, stays up for the process (see ~Window); the mode it was started for.
std::optional<WindowMode> gVideoMode;

std::runtime_error sdlError(const std::string& what) {
    return std::runtime_error(what + ": " + SDL_GetError());
}

// SDL numbers the middle button 2 and the right one 3, the engine the other way round (right 1,
// middle 2). Other buttons become -1, which Input::onMouseButton ignores.
int engineButton(Uint8 sdl) {
    switch (sdl) {
        case SDL_BUTTON_LEFT:
            return 0;
        case SDL_BUTTON_RIGHT:
            return 1;
        case SDL_BUTTON_MIDDLE:
            return 2;
        default:
            return -1;
    }
}

Uint8 sdlButton(int b) {
    return b == 0 ? SDL_BUTTON_LEFT : b == 1 ? SDL_BUTTON_RIGHT : SDL_BUTTON_MIDDLE;
}

Window& open() {
    if (!gCurrent) throw std::logic_error("no window is open to take the input");
    return *gCurrent;
}

// open() is called only for its throw. SDL copies the event into its queue, so callers can pass a
// local one.
void push(SDL_Event& e) {
    open();
    e.common.timestamp = SDL_GetTicks();
    if (SDL_PushEvent(&e) < 0) throw sdlError("cannot queue an event");
}

// Where injected presses happen: the last injected move, as a real press reports the pointer's
// place at the time.
float gInjectedX = 0, gInjectedY = 0;

// Gives 0 when headless, where no GL window is current; handle() does not look at the id.
Uint32 windowId() {
    auto* w = SDL_GL_GetCurrentWindow();
    return w ? SDL_GetWindowID(w) : 0;
}

}  // namespace

std::optional<KeyCode> keyFromName(std::string_view name) {
    if (name.empty()) return std::nullopt;
    // The copy supplies the terminating zero that SDL needs and a string_view does not promise.
    SDL_Keycode k = SDL_GetKeyFromName(std::string(name).c_str());
    if (k == SDLK_UNKNOWN) return std::nullopt;
    return KeyCode(k);
}

bool displayAvailable() {
#ifdef _WIN32
    return true;  // the desktop is always there
#else
    // A variable that is set but empty counts as no display.
    auto set = [](const char* v) { return v && *v; };
    return set(std::getenv("DISPLAY")) || set(std::getenv("WAYLAND_DISPLAY"));
#endif
}

std::string_view windowModeName(WindowMode m) {
    switch (m) {
        case WindowMode::Auto:
            return "auto";
        case WindowMode::Visible:
            return "window";
        case WindowMode::Offscreen:
            return "offscreen";
        case WindowMode::Headless:
            return "headless";
    }
    return "?";
}

Window::Window(const WindowOptions& o) : mode_(o.mode), width_(o.width), height_(o.height) {
    if (gCurrent) throw std::logic_error("only one window may be open at a time");
    if (o.width < 1 || o.height < 1) throw std::invalid_argument("a window needs a size above 0");
    // Auto ends here: the code below, and mode(), see one of the three concrete modes.
    if (mode_ == WindowMode::Auto)
        mode_ = displayAvailable() ? WindowMode::Visible : WindowMode::Offscreen;

    if (mode_ == WindowMode::Headless) {
        // Headless keeps the requested width and height, which the injected positions are still
        // flipped and scaled by, and driver_ stays "none".
        if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) throw sdlError("cannot start SDL's events");
        gCurrent = this;
        return;
    }
    // SDL picks offscreen by itself only when it finds no display; say so either way, so a
    // stray DISPLAY cannot turn an offscreen run into a window, nor SDL_VIDEODRIVER the reverse.
    // SDL's offscreen driver needs EGL, which Windows lacks: there an offscreen window is a
    // hidden one on the desktop, drawn and read back the same way.
    if (mode_ == WindowMode::Offscreen) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, kOffscreenDriver);
    } else {
        if (!displayAvailable()) throw std::runtime_error("no display to open a window on");
        const char* env = std::getenv("SDL_VIDEODRIVER");
        // A driver named in the environment wins unless it would show nothing: "wayland" is used
        // as given, while "dummy", "offscreen" or an empty value falls back to kDesktopDrivers.
        bool chosen =
            env && *env && std::strcmp(env, "offscreen") != 0 && std::strcmp(env, "dummy") != 0;
        SDL_SetHint(SDL_HINT_VIDEODRIVER, chosen ? env : kDesktopDrivers);
    }
    // SDL reads the driver hint only when video starts, so a change from Visible to Offscreen has
    // to stop it first. A window of the same mode reuses the running video.
    if (gVideoMode && *gVideoMode != mode_) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);  // another driver is needed now
        gVideoMode.reset();
    }
    if (!gVideoMode) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) throw sdlError("cannot start SDL's video");
        gVideoMode = mode_;
    }
    driver_ = SDL_GetCurrentVideoDriver();

    Uint32 flags = SDL_WINDOW_OPENGL;
    if (mode_ == WindowMode::Visible) flags |= SDL_WINDOW_SHOWN;
    if (mode_ == WindowMode::Offscreen && kOffscreenHidden) flags |= SDL_WINDOW_HIDDEN;
    // openGl returns its failure as text instead of throwing, which lets Windows make a second
    // attempt and report both reasons together.
    std::string failure = openGl(o, flags, false);
#ifdef _WIN32
    // Windows drivers offer OpenGL ES through WGL_EXT_create_context_es2_profile; where the
    // driver does not (Wine's WGL among them), a desktop 4.3 core context takes the same calls
    // and "#version 300 es" shaders (ARB_ES3_compatibility). SDL has switched itself to EGL by
    // then, which Windows lacks: its video starts over for the second try.
    if (!failure.empty()) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) throw sdlError("cannot start SDL's video");
        std::string desktop = openGl(o, flags, true);
        failure = desktop.empty() ? "" : failure + "; " + desktop;
    }
#endif
    if (!failure.empty()) throw std::runtime_error(failure);
    // The frame loop paces itself; a swap that waits for the display would pace it twice.
    SDL_GL_SetSwapInterval(0);
    // From here the size is what the window really has in pixels, not what the options asked for.
    SDL_GL_GetDrawableSize(window_, &width_, &height_);
    gCurrent = this;
}

std::string Window::openGl(const WindowOptions& o, std::uint32_t flags, bool desktop) {
    // SDL uses these attributes when it creates the window and its context, so they are set before
    // both and again for a second attempt.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                        desktop ? SDL_GL_CONTEXT_PROFILE_CORE : SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, desktop ? 4 : 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, desktop ? 3 : 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    window_ = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               o.width, o.height, flags);
    if (!window_)
        return "cannot open a " + std::string(windowModeName(mode_)) + " window: " + SDL_GetError();
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
        std::string e = std::string("cannot make an ") +
                        (desktop ? "OpenGL 4.3 core" : "OpenGL ES 3.0") +
                        " context: " + SDL_GetError();
        // The destructor does not run for a constructor that throws, so the window is released
        // here. Clearing the pointer leaves a clean start for another attempt.
        SDL_DestroyWindow(window_);
        window_ = nullptr;
        return e;
    }
    return {};
}

Window::~Window() {
    // The context goes before the window it was made for.
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    // Video is left running: its GL library and Mesa's driver stay loaded, so the next window of
    // the process opens quickly, and leak checkers can still name what those libraries keep
    // until exit instead of seeing memory of unloaded code. The events of this window go.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    // Balances the constructor's SDL_InitSubSystem for this mode, as SDL counts the starts of each
    // subsystem.
    if (mode_ == WindowMode::Headless) SDL_QuitSubSystem(SDL_INIT_EVENTS);
    gCurrent = nullptr;
}

Window* Window::current() {
    return gCurrent;
}

void Window::present() {
    if (window_) SDL_GL_SwapWindow(window_);
}

void Window::pumpEvents() {
    // Must come before the first event: it clears the last frame's marks, and what the loop then
    // adds stays readable until the next pump.
    input().beginFrame();
    SDL_Event e;
    while (SDL_PollEvent(&e)) handle(e);
}

void Window::setPaused(bool p) {
    // handle() calls this after every window event, so this test is what makes onPause fire once
    // per change.
    if (p == paused_) return;
    paused_ = p;
    // A key let go while another window has the focus sends no event here, and would stay held.
    // Releasing comes before onPause, so the callback already sees everything up.
    if (p) input().reset();
    if (onPause) onPause(p);
}

void Window::handle(const SDL_Event& e) {
    auto& in = input();
    // SDL counts y downwards from the top, the engine upwards from the bottom. In a window 720
    // high, SDL's y 20 becomes 700.
    const float h = float(height_);
    switch (e.type) {
        case SDL_QUIT:
            closeRequested_ = true;
            if (onClose) onClose();
            break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    // Closing is only a request: the flag stays set and the window stays open
                    // until its owner destroys it.
                    closeRequested_ = true;
                    if (onClose) onClose();
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    focused_ = false;
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    focused_ = true;
                    break;
                case SDL_WINDOWEVENT_MINIMIZED:
                    minimized_ = true;
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_MAXIMIZED:
                    minimized_ = false;
                    break;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    // Updated before onResize, so the callback and the positions of later events
                    // use the new height.
                    if (window_) SDL_GL_GetDrawableSize(window_, &width_, &height_);
                    if (onResize) onResize(width_, height_);
                    break;
                default:
                    break;
            }
            // Running needs both focus and a window that is not minimised. Focus lost and then
            // minimised pauses once; restoring it without focus leaves it paused.
            setPaused(!focused_ || minimized_);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            in.onKey(e.key.keysym.sym, e.type == SDL_KEYDOWN, e.key.repeat != 0);
            break;
        case SDL_TEXTINPUT:
            in.onText(e.text.text);
            break;
        case SDL_MOUSEMOTION:
            // SDL also reports a finger as a made-up mouse. Dropping that one keeps a touch from
            // moving the pointer or pressing a button as well.
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;  // a touch, reported as one
            in.onMouseMove(float(e.motion.x), h - float(e.motion.y));
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID) break;
            // The event carries its own position, so a press lands in the right place even without
            // a move before it.
            in.onMouseMove(float(e.button.x), h - float(e.button.y));
            in.onMouseButton(engineButton(e.button.button), e.type == SDL_MOUSEBUTTONDOWN);
            break;
        case SDL_MOUSEWHEEL:
            in.onScroll(e.wheel.preciseX, e.wheel.preciseY);
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            TouchPhase p = e.type == SDL_FINGERDOWN ? TouchPhase::Began
                           : e.type == SDL_FINGERUP ? TouchPhase::Ended
                                                    : TouchPhase::Moved;
            // SDL gives finger positions as fractions of the window: (0.5, 0.25) in 1280 by 720
            // becomes (640, 540).
            in.onTouch(std::int64_t(e.tfinger.fingerId), p, e.tfinger.x * float(width_),
                       h - e.tfinger.y * h);
            break;
        }
        default:
            break;
    }
}

// --- injection ----------------------------------------------------------------------------

namespace inject {

// The repeat field stays 0 from e{}, so a press of a key that is not held counts as a new one.
void key(KeyCode k, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = windowId();
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = k;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(k);
    push(e);
}

void text(std::string_view utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = windowId();
    // Stopping one byte short of the buffer keeps the zero from e{} as the terminator that onText
    // relies on.
    std::size_t n = std::min(utf8.size(), sizeof e.text.text - 1);
    std::memcpy(e.text.text, utf8.data(), n);
    push(e);
}

void mouseMove(float x, float y) {
    auto& w = open();
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = windowId();
    e.motion.x = int(x);
    // handle() flips y back. SDL's mouse positions are whole pixels, so fractions are lost: y 20.5
    // in a height of 720 is sent as 699 and read as 21.
    e.motion.y = int(float(w.height()) - y);
    push(e);
    // Remembered only after the move is queued, so a failed push leaves the earlier place for
    // later presses.
    gInjectedX = x;
    gInjectedY = y;
}

void mouseButton(int button, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = windowId();
    e.button.button = sdlButton(button);
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = int(gInjectedX);
    e.button.y = int(float(open().height()) - gInjectedY);
    push(e);
}

void scroll(float dx, float dy) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.windowID = windowId();
    e.wheel.x = int(dx);
    e.wheel.y = int(dy);
    // handle() reads these precise values, so a scroll of 0.5 arrives whole although the integer
    // field holds 0.
    e.wheel.preciseX = dx;
    e.wheel.preciseY = dy;
    push(e);
}

void touch(std::int64_t id, TouchPhase phase, float x, float y) {
    auto& w = open();
    SDL_Event e{};
    // SDL's finger events here have no cancelled kind, so Canceled goes out as a finger-up and is
    // read back as Ended.
    e.type = phase == TouchPhase::Began   ? SDL_FINGERDOWN
             : phase == TouchPhase::Moved ? SDL_FINGERMOTION
                                          : SDL_FINGERUP;
    e.tfinger.fingerId = SDL_FingerID(id);
    // The reverse of the scaling in handle(): y 540 of 720 is sent as 0.25 and comes back as 540.
    e.tfinger.x = x / float(w.width());
    e.tfinger.y = (float(w.height()) - y) / float(w.height());
    e.tfinger.pressure = 1;
    push(e);
}

namespace {
// Only the notice is queued; the real window keeps its state, and just the flags in Window follow.
void windowEvent(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = windowId();
    e.window.event = what;
    push(e);
}
}  // namespace

void focus(bool gained) {
    windowEvent(gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST);
}
// Undoing the minimising resumes only if the focus is there too.
void minimize(bool minimized) {
    windowEvent(minimized ? SDL_WINDOWEVENT_MINIMIZED : SDL_WINDOWEVENT_RESTORED);
}
void close() {
    windowEvent(SDL_WINDOWEVENT_CLOSE);
}

}  // namespace inject
}  // namespace engine
