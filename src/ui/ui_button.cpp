#include "src/ui/ui_button.h"

#include <exception>

namespace Korvane::ui {
namespace {
constexpr const char* kLongClick = "OnLongClick";

// Runs a script's callback and keeps its failure: the button's own steps after it still run
// (a failed release must not leave the button large and repeating), then the failure goes on
// to the event system, which reports it with the handler and the object.
template <class F>
std::exception_ptr attempt(F&& callback) {
    try {
        callback();
        return nullptr;
    } catch (...) {
        return std::current_exception();
    }
}
void rethrowIf(const std::exception_ptr& failed) {
    if (failed) std::rethrow_exception(failed);
}
}  // namespace

Callback<> UIButton::playAudioFunc;

void UIButton::awake() {
    UIImage::awake();
    setRaycastTarget(true);
    _rect = &rectTransform();
}

void UIButton::UpdateOriginalPosition() {
    _originalX = _rect->localPosition.x;
    _originalY = _rect->localPosition.y;
}

void UIButton::OnPointerDown(engine::canvas::PointerEvent* e) {
    if (!_enabled) return;
    const auto failed = attempt([&] { pointerDown(e); });
    if (_clickScale) {
        if (_originalX == -1 && _originalY == -1) UpdateOriginalPosition();
        _originalScale = _rect->localScale;
        _scaleType = 1;
        ApplyPressEffect();
    }
    if (_enabledContinuousClick) invoke(kLongClick, _startTriggerTime, [this] { OnLongClick(); });
    rethrowIf(failed);
}

void UIButton::OnPointerUp(engine::canvas::PointerEvent* e) {
    if (!_enabled) {
        // Disabled during a press: the repetition and the pressed look still end with it.
        cancelInvoke(kLongClick);
        if (_scaleType == 1) {
            _scaleType = 2;
            ApplyPressEffect();
        }
        return;
    }
    const auto failed = attempt([&] { pointerUp(e); });
    if (_clickScale) {
        _scaleType = 2;
        ApplyPressEffect();
    }
    if (_enabledContinuousClick) cancelInvoke(kLongClick);
    rethrowIf(failed);
}

void UIButton::OnPointerClick(engine::canvas::PointerEvent* e) {
    if (!_enabled) return;
    pointerClick(e);
}

void UIButton::OnLongClick() {
    pointerClick(nullptr);
    // Each repeat schedules the next under the same name, so one cancelInvoke ends the chain.
    invoke(kLongClick, _triggerInterval, [this] { OnLongClick(); });
}

void UIButton::ApplyPressEffect() {
    if (_scaleType == 1)
        _rect->localScale = {_originalScale.x * (1 + MAX_SCALE), _originalScale.y * (1 + MAX_SCALE),
                             1};
    else
        _rect->localScale = _originalScale;
    // A centred pivot grows evenly and needs no move.
    if (_rect->pivot() == engine::Vector2{0.5f, 0.5f}) return;
    float x = _originalX, y = _originalY;
    if (_scaleType == 1) {
        const engine::Vector2 size = _rect->sizeDelta();
        // With a top-left pivot this keeps the centre still: a 200 by 100 button resting at (10,
        // 20) moves to (5, 22.5).
        x += size.x * -0.5f * MAX_SCALE;
        y += size.y * 0.5f * MAX_SCALE;
    }
    _rect->setLocalPosition({x, y, 0});
}

}  // namespace Korvane::ui
