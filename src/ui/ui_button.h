#pragma once
// The button of the game's screens: an image that reports pointer down, up and click to script
// callbacks, grows by 5 % while held (the press effect), and with continuous click on repeats
// its click callback, with no event, while it is held.
#include "engine/canvas/pointer_event.h"
#include "engine/canvas/rect_transform.h"
#include "src/ui/callback.h"
#include "src/ui/ui_image.h"

namespace Korvane::ui {

using PointerCallback = Callback<engine::canvas::PointerEvent*>;

class UIButton : public UIImage,
                 public engine::canvas::PointerClickHandler,
                 public engine::canvas::PointerDownHandler,
                 public engine::canvas::PointerUpHandler {
  public:
    // The scripts' onPointerClick, onPointerDown and onPointerUp (the handler kinds of the
    // canvas own those names in C++).
    PointerCallback pointerClick;
    PointerCallback pointerDown;
    PointerCallback pointerUp;
    // A slot for the click sound that scripts set and read; the button never calls it.
    static Callback<> playAudioFunc;

    static constexpr float MAX_SCALE = 0.05f;

    bool Enabled() const { return _enabled; }
    void SetEnabled(bool value) {
        if (value != _enabled) _enabled = value;
    }
    bool ClickScale() const { return _clickScale; }
    void SetClickScale(bool value) { _clickScale = value; }
    void SetEnableContinuousClick(bool value) { _enabledContinuousClick = value; }
    void SetStartTriggerTime(float seconds) { _startTriggerTime = seconds; }
    void SetTriggerInterval(float seconds) { _triggerInterval = seconds; }

    // Records the present local position as the resting one (after a script moved the button).
    void UpdateOriginalPosition();

    // The handlers; scripts may call them with an event of their own.
    void OnPointerDown(engine::canvas::PointerEvent* e);
    void OnPointerUp(engine::canvas::PointerEvent* e);
    void OnPointerClick(engine::canvas::PointerEvent* e);
    void onPointerDown(engine::canvas::PointerEvent& e) override { OnPointerDown(&e); }
    void onPointerUp(engine::canvas::PointerEvent& e) override { OnPointerUp(&e); }
    void onPointerClick(engine::canvas::PointerEvent& e) override { OnPointerClick(&e); }

    // The press effect's state, for those who watch it.
    int scaleType() const { return _scaleType; }
    engine::Vector2 originalPosition() const { return {_originalX, _originalY}; }

    std::string typeName() const override { return "UIButton"; }

  protected:
    void awake() override;

  private:
    void OnLongClick();
    void ApplyPressEffect();

    bool _enabled = true;
    engine::canvas::RectTransform* _rect = nullptr;
    bool _clickScale = true;
    int _scaleType = 0;
    float _originalX = -1, _originalY = -1;
    engine::Vector3 _originalScale{1, 1, 1};
    bool _enabledContinuousClick = false;
    float _startTriggerTime = 0.3f;
    float _triggerInterval = 0.05f;
};

}  // namespace Korvane::ui
