#pragma once
// A scroll view: a content rectangle that the pointer drags (and the wheel scrolls) inside a
// viewport, on the axes that are switched on.
//
// Movement: unrestricted (the content goes anywhere), elastic (it may be pulled past the
// viewport's edges, resisting more the further it goes, and springs back over about
// `elasticity` seconds when let go), clamped (it never leaves the viewport). The content
// smaller than the viewport counts as the viewport's size, placed by its pivot.
//
// Released with a speed, the content glides on when `inertia` is on, its velocity falling to
// `decelerationRate` of itself each second (0.1: to a tenth). Time is the frame's, stepped by
// hand in tests. The normalized position is 0 to 1 on each axis (0: the content's left or
// bottom edge at the viewport's), and setting it moves the content. Listeners hear the
// normalized position whenever the content, the viewport or their bounds changed.
#include <functional>
#include <vector>

#include "engine/canvas/pointer_event.h"
#include "engine/canvas/rect_transform.h"
#include "engine/core/component.h"
#include "engine/core/enum_names.h"

namespace engine {
class ComponentRegistry;
}

namespace engine::canvas {

enum class MovementType { Unrestricted, Elastic, Clamped };
constexpr EnumNames<MovementType, 3> enumNames(MovementType) {
    return {"MovementType",
            {{{"Unrestricted", MovementType::Unrestricted},
              {"Elastic", MovementType::Elastic},
              {"Clamped", MovementType::Clamped}}}};
}

class ScrollView : public Component,
                   public InitializePotentialDragHandler,
                   public BeginDragHandler,
                   public DragHandler,
                   public EndDragHandler,
                   public ScrollHandler {
  public:
    Ref<RectTransform> content;
    // nullptr: the scroll view's own rectangle.
    Ref<RectTransform> viewport;
    bool horizontal = true, vertical = true;
    MovementType movementType = MovementType::Elastic;
    float elasticity = 0.1f;
    bool inertia = true;
    float decelerationRate = 0.135f;
    float scrollSensitivity = 1;
    Vector2 velocity;

    // Called with the normalized position after it changed.
    std::vector<std::function<void(Vector2)>> onValueChanged;

    Vector2 normalizedPosition();
    void setNormalizedPosition(Vector2 p);
    float horizontalNormalizedPosition() { return normalizedPosition().x; }
    float verticalNormalizedPosition() { return normalizedPosition().y; }
    void setHorizontalNormalizedPosition(float v) { setNormalized(v, 0); }
    void setVerticalNormalizedPosition(float v) { setNormalized(v, 1); }
    void stopMovement() { velocity = {}; }
    bool dragging() const { return dragging_; }

    void onInitializePotentialDrag(PointerEvent& e) override;
    void onBeginDrag(PointerEvent& e) override;
    void onDrag(PointerEvent& e) override;
    void onEndDrag(PointerEvent& e) override;
    void onScroll(PointerEvent& e) override;

    std::string typeName() const override { return "ScrollView"; }

  protected:
    void awake() override;
    void lateUpdate() override;
    void onDisable() override;

  private:
    friend struct CanvasProperties;
    struct Bounds {
        Vector2 min, max;
        Vector2 size() const { return max - min; }
        friend bool operator==(const Bounds&, const Bounds&) = default;
    };
    RectTransform* viewRect() const;
    void updateBounds();
    Vector2 calculateOffset(Vector2 delta) const;
    void setContentAnchoredPosition(Vector2 p);
    void setNormalized(float value, int axis);
    void resolvePaths();

    Bounds viewBounds_, contentBounds_, prevViewBounds_, prevContentBounds_;
    Vector2 pointerStart_, contentStart_, prevPosition_;
    bool dragging_ = false, scrolling_ = false, hasPrev_ = false;
    // A template names its content and viewport by path below the scroll view's object.
    std::string contentPath_, viewportPath_;
};

}  // namespace engine::canvas
