#pragma once
// The helpers of scrolling lists:
//  - UIScrollContent, on a list's content, tells its listeners when the content's size or its
//    position changes;
//  - UIScrollView sets a list up from the fixed children "mask" (the visible area, which gets
//    the canvas's scroll view) and "mask/content" (what scrolls), and lets each direction
//    scroll only while the content is larger than the mask that way.
#include <memory>
#include <string>

#include "engine/canvas/rect_transform.h"
#include "engine/canvas/scroll_view.h"
#include "engine/core/component.h"
#include "src/ui/callback.h"
#include "src/ui/int_event.h"

namespace Korvane::ui {

class UIScrollContent : public engine::Component, public engine::canvas::RectListener {
  public:
    std::shared_ptr<VoidEvent> onSizeChange = std::make_shared<VoidEvent>();
    Callback<> onPositionChange;

    void onRectTransformDimensionsChange() override;
    std::string typeName() const override { return "UIScrollContent"; }

  protected:
    void awake() override;
    void update() override;

  private:
    engine::canvas::RectTransform* _transform = nullptr;
    // This widget's rule: the size is compared with the rectangle recorded at creation, never
    // updated, so every reported change that leaves the content unlike its first rectangle is
    // told (the scroll view's handler is idempotent and wants every one).
    engine::Rect _rect;
    engine::Vector3 _oldPosition;
};

class UIScrollView : public engine::Component {
  public:
    engine::canvas::ScrollView* scrollView() const { return scroll_.get(); }
    UIScrollContent* content() const { return _content.get(); }

    std::string typeName() const override { return "UIScrollView"; }

  protected:
    void awake() override;
    void onDestroy() override;

  private:
    void OnContentSizeChange();

    engine::Ref<engine::canvas::RectTransform> _viewRect;
    engine::Ref<engine::canvas::ScrollView> scroll_;
    engine::Ref<UIScrollContent> _content;
    engine::Ref<engine::canvas::RectTransform> _contentRect;
    VoidEvent::ListenerId listener_ = 0;
};

// A tag with two strings that designers attach and scripts read.
class UIData : public engine::Component {
  public:
    std::string type;
    std::string param;
    std::string typeName() const override { return "UIData"; }
};

}  // namespace Korvane::ui
