/*
 * Collects what the event pump reports into state that lasts (held keys and buttons, pointer,
 * touches) and marks that live for one frame (pressed, released, typed text, scroll). beginFrame
 * wipes the marks, so it has to run before a frame's events are fed in, and readers see the result
 * until it runs again.
 */
#include "engine/window/input.h"

#include <algorithm>

namespace engine {

Input& input() {
    static Input in;
    return in;
}

const Touch* Input::touch(std::int64_t id) const {
    for (auto& t : touches_)
        if (t.id == id) return &t;
    return nullptr;
}

void Input::beginFrame() {
    down_.clear();
    up_.clear();
    text_.clear();
    std::fill(std::begin(buttonsDown_), std::end(buttonsDown_), false);
    std::fill(std::begin(buttonsUp_), std::end(buttonsUp_), false);
    scrollX_ = scrollY_ = 0;
    // Finished touches go before the loop below, which would overwrite the phase that marks them.
    std::erase_if(touches_, [](const Touch& t) {
        return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
    });
    for (auto& t : touches_) {
        t.phase = TouchPhase::Stationary;
        t.deltaX = t.deltaY = 0;
    }
}

void Input::onKey(KeyCode k, bool down, bool repeat) {
    if (down) {
        // A held key repeating is no new press.
        if (!repeat && held_.insert(k).second) down_.insert(k);
    } else if (held_.erase(k)) {
        // Only a key known to be held gives a release, so a key-up after reset() leaves no second
        // mark.
        up_.insert(k);
    }
}

void Input::onMouseMove(float x, float y) {
    mouseX_ = x;
    mouseY_ = y;
    mousePresent_ = true;
}

void Input::onMouseButton(int b, bool down) {
    // The range check also drops the -1 that the window's pump passes for other buttons.
    if (!valid(b) || buttons_[b] == down) return;
    buttons_[b] = down;
    (down ? buttonsDown_ : buttonsUp_)[b] = true;
}

void Input::onScroll(float dx, float dy) {
    scrollX_ += dx;
    scrollY_ += dy;
}

void Input::onTouch(std::int64_t id, TouchPhase phase, float x, float y) {
    auto it =
        std::find_if(touches_.begin(), touches_.end(), [&](const Touch& t) { return t.id == id; });
    if (phase == TouchPhase::Began) {
        // A Began for a listed id reuses its entry, keeping ids unique.
        if (it == touches_.end())
            it = touches_.insert(touches_.end(), Touch{id, x, y, 0, 0, phase});
        it->phase = phase;
        it->x = x;
        it->y = y;
        return;
    }
    if (it == touches_.end()) return;  // a touch that never began here
    // Moves add up within a frame: x going 10, 14, 20 gives deltaX 10.
    it->deltaX += x - it->x;
    it->deltaY += y - it->y;
    it->x = x;
    it->y = y;
    // A touch that began and moved within one frame still reads as begun.
    if (!(phase == TouchPhase::Moved && it->phase == TouchPhase::Began)) it->phase = phase;
}

void Input::reset() {
    for (auto k : held_) up_.insert(k);
    held_.clear();
    for (int b = 0; b < kMouseButtons; ++b)
        if (buttons_[b]) {
            buttons_[b] = false;
            buttonsUp_[b] = true;
        }
    for (auto& t : touches_) t.phase = TouchPhase::Canceled;
}

}  // namespace engine
