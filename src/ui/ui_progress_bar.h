#pragma once
// A bar whose width shows a value against a total, set at once or moved there over a number of
// frames; a motion in add mode runs through the end of the bar and starts again from zero with
// the new total.
#include "engine/canvas/rect_transform.h"
#include "engine/core/task.h"
#include "src/ui/ui_image.h"

namespace Korvane::ui {

class UIProgressBar : public UIImage {
  public:
    void SetSize(float x, float y);
    void SetMotionSpeed(int frame) { _motionSpeed = frame; }
    void SetValue(float current, float total, bool needMotion = false, bool isMotionAdd = true);
    void dispose();

    float current() const { return _current; }
    float total() const { return _total; }
    float target() const { return _target; }
    bool moving() const { return _motion.running(); }
    engine::Vector2 originalSize() const { return _originalSize; }

    std::string typeName() const override { return "UIProgressBar"; }

  protected:
    void awake() override;

  private:
    engine::Task DoMotion();
    // Applies _current and _total to the width. Not named update(): that is the engine's
    // per-frame step, and the width follows the value only where SetValue, the motion and
    // SetSize apply it (a size set on the rectangle in between stays).
    void updateWidth();

    engine::canvas::RectTransform* _rect = nullptr;
    engine::Vector2 _originalSize;
    float _current = 0;
    float _total = 1;
    float _target = 0;
    float _targetTotal = 1;
    float _motionSize = 0;
    int _motionSpeed = 30;
    engine::TaskRef _motion;
};

}  // namespace Korvane::ui
