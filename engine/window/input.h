#pragma once
// The input of one frame: keys, mouse and touches as the window's event pump last left them.
// "Down" and "up" mean: changed during this frame's events. Positions are in pixels of the
// screen with the origin at its lower-left corner, y going up (the way the cameras count).
// Main thread only.
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/enum_names.h"

namespace engine {

// Key codes are the platform layer's (SDL's): a printable key is its character, lower case.
using KeyCode = std::int32_t;
namespace keys {
inline constexpr KeyCode Backspace = 8;
inline constexpr KeyCode Tab = '\t';
inline constexpr KeyCode Return = '\r';
inline constexpr KeyCode Escape = 27;
inline constexpr KeyCode Space = ' ';
inline constexpr KeyCode BackQuote = '`';
// Function keys: SDL's scan code with bit 30 set.
inline constexpr KeyCode F3 = (1 << 30) | 60;
inline constexpr KeyCode F9 = (1 << 30) | 66;
}  // namespace keys

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };
constexpr EnumNames<TouchPhase, 5> enumNames(TouchPhase) {
    return {"TouchPhase",
            {{{"Began", TouchPhase::Began},
              {"Moved", TouchPhase::Moved},
              {"Stationary", TouchPhase::Stationary},
              {"Ended", TouchPhase::Ended},
              {"Canceled", TouchPhase::Canceled}}}};
}

struct Touch {
    std::int64_t id = 0;
    float x = 0, y = 0;
    float deltaX = 0, deltaY = 0;
    TouchPhase phase = TouchPhase::Began;
};

class Input {
  public:
    static constexpr int kMouseButtons = 3;  // 0 left, 1 right, 2 middle

    bool key(KeyCode k) const { return held_.count(k) != 0; }
    bool keyDown(KeyCode k) const { return down_.count(k) != 0; }
    bool keyUp(KeyCode k) const { return up_.count(k) != 0; }
    bool anyKeyDown() const { return !down_.empty(); }
    // Text typed this frame (UTF-8).
    const std::string& text() const { return text_; }

    float mouseX() const { return mouseX_; }
    float mouseY() const { return mouseY_; }
    bool mousePresent() const { return mousePresent_; }
    bool mouseButton(int b) const { return valid(b) && buttons_[b]; }
    bool mouseButtonDown(int b) const { return valid(b) && buttonsDown_[b]; }
    bool mouseButtonUp(int b) const { return valid(b) && buttonsUp_[b]; }
    float scrollX() const { return scrollX_; }
    float scrollY() const { return scrollY_; }

    // Touches of this frame; an ended or cancelled one is gone the frame after.
    const std::vector<Touch>& touches() const { return touches_; }
    const Touch* touch(std::int64_t id) const;

    // --- fed by the event pump
    // Starts a frame's events: clears what was only of the last frame.
    void beginFrame();
    void onKey(KeyCode k, bool down, bool repeat);
    void onText(std::string_view utf8) { text_ += utf8; }
    void onMouseMove(float x, float y);
    void onMouseButton(int b, bool down);
    void onScroll(float dx, float dy);
    void onTouch(std::int64_t id, TouchPhase phase, float x, float y);
    // Everything released (the window lost its focus).
    void reset();

  private:
    static bool valid(int b) { return b >= 0 && b < kMouseButtons; }

    std::set<KeyCode> held_, down_, up_;
    std::string text_;
    float mouseX_ = 0, mouseY_ = 0;
    bool mousePresent_ = false;
    bool buttons_[kMouseButtons] = {}, buttonsDown_[kMouseButtons] = {},
         buttonsUp_[kMouseButtons] = {};
    float scrollX_ = 0, scrollY_ = 0;
    std::vector<Touch> touches_;
};

// The process's input state.
Input& input();

}  // namespace engine
