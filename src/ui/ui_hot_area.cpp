#include "src/ui/ui_hot_area.h"

namespace Korvane::ui {

// Script callbacks hold script functions: a destroyed area lets go of them at once.
void UIHotArea::onDestroy() {
    pointerClick.reset();
    pointerDown.reset();
    pointerUp.reset();
}

void UIHotArea2::onDestroy() {
    UIHotArea::onDestroy();
    beginDrag.reset();
    drag.reset();
    endDrag.reset();
}

}  // namespace Korvane::ui
