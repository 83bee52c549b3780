#pragma once
// Automatic layout: groups that place and size their children (vertical, horizontal, grid), a
// fitter that sizes its own rectangle to what its content asks for, and an element that states
// or overrides an object's sizes.
//
// Every object has three sizes per axis (0 width, 1 height): minimum, preferred and flexible
// (the share of extra room it takes). They come from the object's layout sources: a text (its
// preferred size), an image (its sprite's native size), a group (what its children need), and
// a LayoutElement, which wins where it states a value (>= 0). Nothing stated means 0.
//
// The canvas's layout step runs the groups and fitters of each canvas every frame: widths
// first (sizes bottom-up, then placing top-down), then heights, so a text's height can follow
// the width a group gave it.
#include "engine/canvas/rect_transform.h"
#include "engine/core/component.h"
#include "engine/core/enum_names.h"
#include "engine/text/types.h"

namespace engine {
class ComponentRegistry;
}

namespace engine::canvas {

enum class LayoutKind { Min, Preferred, Flexible };

class LayoutSource {
  public:
    virtual ~LayoutSource() = default;
    // The value for one axis and kind, or a negative value for none.
    virtual float layoutValue(int axis, LayoutKind kind) = 0;
    // The source with the highest priority that states a value wins.
    virtual int layoutPriority() const { return 0; }
};

// An object's sizes as the layout sees them (0 when nothing states them; the preferred size is
// at least the minimum).
float minSize(RectTransform& rt, int axis);
float preferredSize(RectTransform& rt, int axis);
float flexibleSize(RectTransform& rt, int axis);

class LayoutElement : public Component, public LayoutSource {
  public:
    bool ignoreLayout = false;
    float minWidth = -1, minHeight = -1;
    float preferredWidth = -1, preferredHeight = -1;
    float flexibleWidth = -1, flexibleHeight = -1;
    int priority = 1;

    float layoutValue(int axis, LayoutKind kind) override;
    int layoutPriority() const override { return priority; }
    std::string typeName() const override { return "LayoutElement"; }
};

struct Padding {
    int left = 0, right = 0, top = 0, bottom = 0;
    int horizontal() const { return left + right; }
    int vertical() const { return top + bottom; }
    friend bool operator==(const Padding&, const Padding&) = default;
};

namespace detail {
// A group or fitter among those alive once it has woken, until it goes: the layout step skips
// its walk while there are none. One made and dropped without waking (a file that failed to
// load, an object never switched on) was never counted, so it takes nothing off the count.
class ControllerCount {
  public:
    ControllerCount() = default;
    ControllerCount(const ControllerCount&) = delete;
    ControllerCount& operator=(const ControllerCount&) = delete;
    ~ControllerCount();
    void start();

  private:
    bool counted_ = false;
};
}  // namespace detail

class LayoutGroup : public Component, public LayoutSource {
  public:
    Padding padding;
    text::Alignment childAlignment = text::Alignment::TopLeft;

    float layoutValue(int axis, LayoutKind kind) override;
    // The layout step's two halves, per axis.
    virtual void calculateLayoutInput(int axis) = 0;
    virtual void setLayout(int axis) = 0;

  protected:
    void awake() override;
    RectTransform& rect() const { return *RectTransform::of(sceneObject()); }
    // Active children with a rectangle that do not ignore the layout.
    std::vector<RectTransform*> rectChildren() const;
    float alignmentOnAxis(int axis) const;
    float startOffset(int axis, float requiredSpaceWithoutPadding) const;
    void setTotals(int axis, float min, float preferred, float flexible);
    static void setChildAlongAxis(RectTransform& child, int axis, float pos, float size);
    static void setChildAlongAxis(RectTransform& child, int axis, float pos);

    float totalMin_[2] = {}, totalPreferred_[2] = {}, totalFlexible_[2] = {};

  private:
    detail::ControllerCount count_;
};

class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
  public:
    float spacing = 0;
    bool childForceExpandWidth = true, childForceExpandHeight = true;
    bool childControlWidth = true, childControlHeight = true;

    void calculateLayoutInput(int axis) override;
    void setLayout(int axis) override;

  protected:
    explicit HorizontalOrVerticalLayoutGroup(bool vertical) : vertical_(vertical) {}

  private:
    void childSizes(RectTransform& c, int axis, float& min, float& pref, float& flex) const;
    bool vertical_;
};

class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
  public:
    HorizontalLayoutGroup() : HorizontalOrVerticalLayoutGroup(false) {}
    std::string typeName() const override { return "HorizontalLayoutGroup"; }
};

class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
  public:
    VerticalLayoutGroup() : HorizontalOrVerticalLayoutGroup(true) {}
    std::string typeName() const override { return "VerticalLayoutGroup"; }
};

enum class GridCorner { TopLeft, TopRight, BottomLeft, BottomRight };
constexpr EnumNames<GridCorner, 4> enumNames(GridCorner) {
    return {"GridCorner",
            {{{"TopLeft", GridCorner::TopLeft},
              {"TopRight", GridCorner::TopRight},
              {"BottomLeft", GridCorner::BottomLeft},
              {"BottomRight", GridCorner::BottomRight}}}};
}
enum class GridAxis { Horizontal, Vertical };
constexpr EnumNames<GridAxis, 2> enumNames(GridAxis) {
    return {"GridAxis", {{{"Horizontal", GridAxis::Horizontal}, {"Vertical", GridAxis::Vertical}}}};
}
enum class GridConstraint { Flexible, FixedColumnCount, FixedRowCount };
constexpr EnumNames<GridConstraint, 3> enumNames(GridConstraint) {
    return {"GridConstraint",
            {{{"Flexible", GridConstraint::Flexible},
              {"FixedColumnCount", GridConstraint::FixedColumnCount},
              {"FixedRowCount", GridConstraint::FixedRowCount}}}};
}

// Children in cells of one size, filled along `startAxis` from `startCorner`.
class GridLayoutGroup : public LayoutGroup {
  public:
    Vector2 cellSize{100, 100};
    Vector2 spacing{};
    GridCorner startCorner = GridCorner::TopLeft;
    GridAxis startAxis = GridAxis::Horizontal;
    GridConstraint constraint = GridConstraint::Flexible;
    int constraintCount = 2;

    void calculateLayoutInput(int axis) override;
    void setLayout(int axis) override;
    std::string typeName() const override { return "GridLayoutGroup"; }
};

enum class FitMode { Unconstrained, MinSize, PreferredSize };
constexpr EnumNames<FitMode, 3> enumNames(FitMode) {
    return {"FitMode",
            {{{"Unconstrained", FitMode::Unconstrained},
              {"MinSize", FitMode::MinSize},
              {"PreferredSize", FitMode::PreferredSize}}}};
}

// Sizes its own rectangle on each axis to the minimum or preferred size of its object.
class ContentSizeFitter : public Component {
  public:
    FitMode horizontalFit = FitMode::Unconstrained;
    FitMode verticalFit = FitMode::Unconstrained;

    void setLayout(int axis);
    std::string typeName() const override { return "ContentSizeFitter"; }

  protected:
    void awake() override;

  private:
    detail::ControllerCount count_;
};

// The layout step of one canvas (below `root`), and the notices of changed rectangles.
void layoutTree(RectTransform& root);
void notifyTree(RectTransform& root);

void registerLayout(ComponentRegistry& registry);

}  // namespace engine::canvas
