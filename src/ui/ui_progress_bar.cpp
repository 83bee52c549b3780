/*
 * Shows a value as the width of a rectangle, at once or frame by frame. SetValue records the goal,
 * stops a running motion, then applies the goal directly or computes a step for DoMotion to add
 * each frame. Both ways end in updateWidth, which scales the full width in _originalSize. awake
 * must run first, as it fetches the rectangle.
 */
#include "src/ui/ui_progress_bar.h"

#include <cmath>

namespace Korvane::ui {

void UIProgressBar::awake() {
    UIImage::awake();
    _rect = &rectTransform();
    _originalSize = _rect->sizeDelta();
}

void UIProgressBar::updateWidth() {
    float w = _current / _total * _originalSize.x;
    // A total of 0 (or values beyond a float's range) shows an empty bar, never a width the
    // layout cannot use.
    if (!std::isfinite(w)) w = 0;
    _rect->setSizeDelta({w, _originalSize.y});
}

void UIProgressBar::SetSize(float x, float y) {
    _originalSize = {x, y};
    _rect->setSizeDelta({x, y});
}

void UIProgressBar::SetValue(float current, float total, bool needMotion, bool isMotionAdd) {
    if (current < 0) current = 0;
    if (total < 0) total = 0;
    if (_target == current && _total == total) return;
    _target = current;
    _targetTotal = total;
    if (_current > _total) _current = _total;
    dispose();
    if (!needMotion) {
        _current = _target;
        _total = _targetTotal;
        updateWidth();
        return;
    }
    // Going through the end, the way is what is left of the bar plus the new value: from 80 of 100
    // to 20 it is 20 + 20 = 40, or about 1.33 a frame over 30 frames. Otherwise it is the plain
    // difference, negative when shrinking.
    if (isMotionAdd && _target < _current)
        _motionSize = (_target + (_total - _current)) / float(_motionSpeed);
    else
        _motionSize = (_target - _current) / float(_motionSpeed);
    _motion = startTask(DoMotion());
}

void UIProgressBar::dispose() {
    _motion.stop();
    _motion = {};
}

engine::Task UIProgressBar::DoMotion() {
    while (std::fabs(_target - _current) > 1) {
        const float old = _current;
        _current += _motionSize;
        if (old < _target && _current > _target) _current = _target;
        if (_current > _total) {
            _current = _target == 0 ? 0 : _current - _total;
            _total = _targetTotal;
        }
        updateWidth();
        co_await engine::nextFrame();
    }
    // The loop stops within 1 of the goal, so the last bit is closed here.
    _current = _target;
    _total = _targetTotal;
    updateWidth();
}

}  // namespace Korvane::ui
