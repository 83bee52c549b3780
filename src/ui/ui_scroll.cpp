/*
 * Watches a list's content for changes and switches scrolling on or off to suit. UIScrollView
 * builds the scroll view on the mask, adds a UIScrollContent to the content and listens for its
 * size event. Size changes arrive through the rectangle callback, whereas position is polled in
 * each update.
 */
#include "src/ui/ui_scroll.h"

#include <stdexcept>

#include "engine/core/scene_object.h"

namespace Korvane::ui {

void UIScrollContent::awake() {
    _transform = engine::canvas::RectTransform::of(sceneObject());
    if (!_transform) _transform = &sceneObject().addComponent<engine::canvas::RectTransform>();
    _rect = _transform->rect();
    _oldPosition = _transform->localPosition;
}

void UIScrollContent::onRectTransformDimensionsChange() {
    // A dimension change can arrive before awake has set the transform.
    if (!_transform) return;
    const engine::Rect r = _transform->rect();
    if (r.x != _rect.x || r.y != _rect.y || r.width != _rect.width || r.height != _rect.height)
        if (onSizeChange) onSizeChange->Invoke();
}

void UIScrollContent::update() {
    // The old position is not refreshed without a callback, so one set later is told of any
    // movement since then.
    if (!onPositionChange) return;
    const engine::Vector3 p = _transform->localPosition;
    const float dx = p.x - _oldPosition.x, dy = p.y - _oldPosition.y, dz = p.z - _oldPosition.z;
    // Positions closer than this count as the same (squared distance).
    if (dx * dx + dy * dy + dz * dz < 9.9999994e-11f) return;
    onPositionChange();
    // Recorded after the call, so a move made by the callback itself is not reported as another
    // change.
    _oldPosition = _transform->localPosition;
}

void UIScrollView::awake() {
    auto& self = sceneObject();
    engine::SceneObject* mask = self.find("mask");
    engine::SceneObject* content = self.find("mask/content");
    // Both children and their rectangles are checked before any component is added, so a failed
    // setup leaves the children as they were.
    if (!mask || !content)
        throw std::runtime_error("UIScrollView on \"" + self.path() +
                                 "\" needs the children \"mask\" and \"mask/content\"");
    _viewRect = engine::canvas::RectTransform::of(*mask);
    _contentRect = engine::canvas::RectTransform::of(*content);
    if (!_viewRect || !_contentRect)
        throw std::runtime_error("UIScrollView on \"" + self.path() +
                                 "\": \"mask\" and \"mask/content\" need rectangles");
    auto& sv = mask->addComponent<engine::canvas::ScrollView>();
    // Neither direction scrolls until a size event shows that the content is larger than the mask.
    sv.vertical = false;
    sv.horizontal = false;
    sv.decelerationRate = 0.1f;
    sv.content = _contentRect;
    scroll_ = &sv;
    auto& c = content->addComponent<UIScrollContent>();
    _content = &c;
    listener_ = c.onSizeChange->AddListener([this] { OnContentSizeChange(); });
}

void UIScrollView::OnContentSizeChange() {
    auto* sv = scroll_.get();
    auto* content = _contentRect.get();
    auto* view = _viewRect.get();
    if (!sv || !content || !view) return;
    const engine::Vector2 c = content->sizeDelta(), v = view->sizeDelta();
    // Equal sizes count as fitting: content 500 high in a mask 500 high does not scroll, but 501
    // does.
    if (c.y <= v.y) {
        sv->setVerticalNormalizedPosition(1);
        sv->vertical = false;
    } else {
        sv->vertical = true;
    }
    if (c.x <= v.x) {
        sv->setHorizontalNormalizedPosition(1);
        sv->horizontal = false;
    } else {
        sv->horizontal = true;
    }
}

void UIScrollView::onDestroy() {
    // The listener captures this view, so it must be removed if the content outlives it.
    if (auto* c = _content.get())
        if (c->onSizeChange) c->onSizeChange->RemoveListener(listener_);
}

}  // namespace Korvane::ui
