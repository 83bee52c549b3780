/*
 * Sizes and places rectangles for layout groups and content fitters. layoutTree() handles the
 * width completely and then the height: a walk from the leaves up lets each group add up what its
 * children need, and a walk from the root down lets fitters size themselves and groups place their
 * children. Groups offer their totals through the same LayoutSource interface as other components,
 * so nested groups are measured like any child. The totals must be calculated for an axis before
 * setLayout() runs on it.
 */
#include "engine/canvas/layout.h"

#include <algorithm>
#include <cmath>

#include "engine/core/registry.h"
#include "engine/core/scene_object.h"
#include "engine/core/tree_walk.h"

namespace engine::canvas {
namespace {

// Groups and fitters alive: with none the layout step has nothing to walk for.
int controllers = 0;

// Asks every enabled layout source on the object and keeps the value of the highest priority, the
// larger one on a tie. A negative value means no opinion and is skipped: with 50 and 80 at
// priority 0 and 30 at priority 1 the result is 30, but if the last gives -1 it is 80.
float property(RectTransform& rt, int axis, LayoutKind kind) {
    float best = -1;
    int priority = -1000000;
    auto& o = rt.sceneObject();
    for (std::size_t i = 0; i < o.componentCount(); ++i) {
        auto* c = o.component(i);
        if (!c->alive() || !c->enabled()) continue;
        auto* s = dynamic_cast<LayoutSource*>(c);
        if (!s) continue;
        const float v = s->layoutValue(axis, kind);
        if (v < 0) continue;
        const int p = s->layoutPriority();
        if (p > priority || (p == priority && v > best)) {
            best = v;
            priority = p;
        }
    }
    // With no opinion at all the result is 0, so callers never see a negative size.
    return std::max(0.0f, best);
}

// A disabled LayoutElement does not take its object out of the layout, whatever its ignoreLayout
// says.
bool ignores(RectTransform& rt) {
    auto* e = rt.sceneObject().getComponent<LayoutElement>();
    return e && e->enabled() && e->ignoreLayout;
}

float component(Vector2 v, int axis) {
    return axis == 0 ? v.x : v.y;
}

// The walks of the layout step go below a child only while it is active and not destroyed; the
// canvas's own root is always walked.
template <class Enter, class Leave>
void walkActive(SceneObject& root, Enter enter, Leave leave) {
    walkTree(
        root,
        [&](SceneObject& o) {
            if (&o != &root && (!o.activeInHierarchy() || o.destroyed())) return false;
            enter(o);
            return true;
        },
        leave);
}

// Groups are measured on leaving an object, when the groups below it already have their new totals
// for this axis.
void postOrder(SceneObject& root, int axis) {
    walkActive(
        root, [](SceneObject&) {},
        [axis](SceneObject& o) {
            if (auto* g = o.getComponent<LayoutGroup>(); g && g->enabled())
                g->calculateLayoutInput(axis);
        });
}

// Parents come before children, so a nested group divides the size its parent has just given it.
void preOrder(SceneObject& root, int axis) {
    walkActive(
        root,
        [axis](SceneObject& o) {
            // The fitter goes before the group of the same object, because the group shares out
            // the rectangle that the fitter sets.
            if (auto* f = o.getComponent<ContentSizeFitter>(); f && f->enabled())
                f->setLayout(axis);
            if (auto* g = o.getComponent<LayoutGroup>(); g && g->enabled()) g->setLayout(axis);
        },
        [](SceneObject&) {});
}

void notifyWalk(SceneObject& root) {
    walkActive(
        root,
        [](SceneObject& o) {
            if (auto* rt = RectTransform::of(o)) rt->notifyIfChanged();
        },
        [](SceneObject&) {});
}

}  // namespace

float minSize(RectTransform& rt, int axis) {
    return property(rt, axis, LayoutKind::Min);
}
float preferredSize(RectTransform& rt, int axis) {
    // The preferred size is never below the minimum: a minimum of 40 with a preferred size of 30
    // gives 40.
    return std::max(property(rt, axis, LayoutKind::Min), property(rt, axis, LayoutKind::Preferred));
}
float flexibleSize(RectTransform& rt, int axis) {
    return property(rt, axis, LayoutKind::Flexible);
}

float LayoutElement::layoutValue(int axis, LayoutKind kind) {
    // The -1 makes property() pass over this element, so other sources on the object still count.
    if (ignoreLayout) return -1;
    switch (kind) {
        case LayoutKind::Min:
            return axis == 0 ? minWidth : minHeight;
        case LayoutKind::Preferred:
            return axis == 0 ? preferredWidth : preferredHeight;
        case LayoutKind::Flexible:
            return axis == 0 ? flexibleWidth : flexibleHeight;
    }
    return -1;
}

// --- groups ------------------------------------------------------------------------------

namespace detail {

// Counts a controller once, even if start() is called again; the destructor takes back only what
// was counted. Disabled controllers stay in the count, since it follows lifetime and not the
// enabled state.
void ControllerCount::start() {
    if (counted_) return;
    counted_ = true;
    ++controllers;
}

ControllerCount::~ControllerCount() {
    if (counted_) --controllers;
}

}  // namespace detail

void LayoutGroup::awake() {
    count_.start();
    if (!RectTransform::of(sceneObject())) sceneObject().addComponent<RectTransform>();
}

// Returns the totals of the last calculateLayoutInput() for the axis; nothing is measured here.
float LayoutGroup::layoutValue(int axis, LayoutKind kind) {
    switch (kind) {
        case LayoutKind::Min:
            return totalMin_[axis];
        case LayoutKind::Preferred:
            return totalPreferred_[axis];
        case LayoutKind::Flexible:
            return totalFlexible_[axis];
    }
    return -1;
}

// The children that take part, in hierarchy order. Measuring and placing both use this list, so
// they agree on who is counted as long as nothing changes between the two walks.
std::vector<RectTransform*> LayoutGroup::rectChildren() const {
    std::vector<RectTransform*> out;
    auto& o = sceneObject();
    for (std::size_t i = 0; i < o.childCount(); ++i) {
        auto& c = *o.child(i);
        if (!c.activeInHierarchy() || c.destroyed()) continue;
        if (auto* rt = RectTransform::of(c); rt && !ignores(*rt)) out.push_back(rt);
    }
    return out;
}

// The alignment's number is read as a cell of a 3 by 3 table, row by row. Value 5 is column 2 and
// row 1, which gives 1 on the x axis (right) and 0.5 on the y axis (middle).
float LayoutGroup::alignmentOnAxis(int axis) const {
    const int a = int(childAlignment);
    return axis == 0 ? float(a % 3) * 0.5f : float(a / 3) * 0.5f;
}

// Where the content begins, from the left or top edge. In a width of 200 with padding 10 on each
// side, content of 100 needs 120; centred, it starts at 10 + 80 * 0.5 = 50. Content too large for
// the space makes the difference negative, so unless it is aligned to the start it begins before
// the padding.
float LayoutGroup::startOffset(int axis, float requiredSpaceWithoutPadding) const {
    const float required =
        requiredSpaceWithoutPadding + float(axis == 0 ? padding.horizontal() : padding.vertical());
    const float available = component(rect().rect().size(), axis);
    return float(axis == 0 ? padding.left : padding.top) +
           (available - required) * alignmentOnAxis(axis);
}

void LayoutGroup::setTotals(int axis, float min, float preferred, float flexible) {
    totalMin_[axis] = min;
    totalPreferred_[axis] = preferred;
    totalFlexible_[axis] = flexible;
}

// Places the child `pos` from the parent's left (x) or top (y) edge, anchored to that edge.
void LayoutGroup::setChildAlongAxis(RectTransform& child, int axis, float pos, float size) {
    // Works on copies and changes one axis of them, so the other axis keeps what its own pass gave
    // it.
    Vector2 amin = child.anchorMin(), amax = child.anchorMax(), sd = child.sizeDelta();
    Vector2 ap = child.anchoredPosition();
    const Vector2 pivot = child.pivot();
    if (axis == 0) {
        amin.x = amax.x = 0;
        sd.x = size;
        // The anchored position is that of the pivot, not of the edge: pos 10, size 40 and pivot
        // 0.5 give 30.
        ap.x = pos + size * pivot.x;
    } else {
        amin.y = amax.y = 1;
        sd.y = size;
        // The y axis points up while pos counts down from the top, hence the signs and 1 - pivot:
        // pos 10, size 40 and pivot 0.5 give -30.
        ap.y = -pos - size * (1 - pivot.y);
    }
    // Only values that differ are written, so a layout that is already settled calls no setter.
    if (amin != child.anchorMin()) child.setAnchorMin(amin);
    if (amax != child.anchorMax()) child.setAnchorMax(amax);
    if (sd != child.sizeDelta()) child.setSizeDelta(sd);
    if (ap != child.anchoredPosition()) child.setAnchoredPosition(ap);
}

void LayoutGroup::setChildAlongAxis(RectTransform& child, int axis, float pos) {
    setChildAlongAxis(child, axis, pos, component(child.sizeDelta(), axis));
}

// What a child asks for on one axis, used both for the totals and for the placing so that the two
// match. A child whose size is not controlled reports its present size as minimum and preferred,
// with no flexible share unless expansion is forced.
void HorizontalOrVerticalLayoutGroup::childSizes(RectTransform& c, int axis, float& min,
                                                 float& pref, float& flex) const {
    const bool control = axis == 0 ? childControlWidth : childControlHeight;
    const bool expand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
    if (!control) {
        min = pref = component(c.sizeDelta(), axis);
        flex = 0;
    } else {
        min = minSize(c, axis);
        pref = preferredSize(c, axis);
        flex = flexibleSize(c, axis);
    }
    // Forced expansion gives at least one share; a child asking for more keeps its larger one.
    if (expand) flex = std::max(flex, 1.0f);
}

void HorizontalOrVerticalLayoutGroup::calculateLayoutInput(int axis) {
    const float pad = float(axis == 0 ? padding.horizontal() : padding.vertical());
    // True when the axis is not the one the children are lined up on: the width of a vertical
    // group or the height of a horizontal one.
    const bool across = vertical_ != (axis == 1);
    float tmin = pad, tpref = pad, tflex = 0;
    const auto children = rectChildren();
    for (auto* c : children) {
        float mn, pf, fx;
        childSizes(*c, axis, mn, pf, fx);
        // Across the line the largest child decides; along it the children and their spacing add
        // up.
        if (across) {
            tmin = std::max(mn + pad, tmin);
            tpref = std::max(pf + pad, tpref);
            tflex = std::max(fx, tflex);
        } else {
            tmin += mn + spacing;
            tpref += pf + spacing;
            tflex += fx;
        }
    }
    // Each child added a spacing, one more than there are gaps. Three children of 50 with spacing
    // 10 and padding 20 make 20 + 180 - 10 = 190. An empty group added none and keeps just its
    // padding.
    if (!across && !children.empty()) {
        tmin -= spacing;
        tpref -= spacing;
    }
    setTotals(axis, tmin, std::max(tmin, tpref), tflex);
}

void HorizontalOrVerticalLayoutGroup::setLayout(int axis) {
    const float size = component(rect().rect().size(), axis);
    const bool control = axis == 0 ? childControlWidth : childControlHeight;
    const float align = alignmentOnAxis(axis);
    const bool across = vertical_ != (axis == 1);
    const auto children = rectChildren();
    if (across) {
        const float inner = size - float(axis == 0 ? padding.horizontal() : padding.vertical());
        for (auto* c : children) {
            float mn, pf, fx;
            childSizes(*c, axis, mn, pf, fx);
            // The child fills the inner space between its minimum and its preferred size, or
            // beyond that if it is flexible. With 180 inside, a child of minimum 40 and preferred
            // 80 gets 80, a flexible one 180. The inner max keeps the upper bound from falling
            // below the lower, which clamp requires.
            const float space = std::clamp(inner, mn, std::max(mn, fx > 0 ? size : pf));
            const float start = startOffset(axis, space);
            // A child that is not controlled keeps its size and is only aligned inside the space
            // reserved for it.
            if (control)
                setChildAlongAxis(*c, axis, start, space);
            else
                setChildAlongAxis(*c, axis,
                                  start + (space - component(c->sizeDelta(), axis)) * align);
        }
        return;
    }
    float pos = float(axis == 0 ? padding.left : padding.top);
    float perFlexible = 0;
    const float surplus = size - totalPreferred_[axis];
    if (surplus > 0) {
        // Space beyond the preferred total either moves the whole line by the alignment, when no
        // child is flexible, or is split by shares. A surplus of 100 over shares of 1 and 3 is 25
        // per share, so the children grow by 25 and 75. The padding is subtracted because
        // startOffset() adds it again.
        if (totalFlexible_[axis] == 0)
            pos = startOffset(axis, totalPreferred_[axis] - float(axis == 0 ? padding.horizontal()
                                                                            : padding.vertical()));
        else
            perFlexible = surplus / totalFlexible_[axis];
    }
    float lerp = 0;
    // How far the group is between its minimum and preferred totals: at 150 between 100 and 200 it
    // is 0.5, and a child of 40 to 80 gets 60. Equal totals would divide by zero, so they leave it
    // at 0.
    if (totalMin_[axis] != totalPreferred_[axis])
        lerp = std::clamp((size - totalMin_[axis]) / (totalPreferred_[axis] - totalMin_[axis]),
                          0.0f, 1.0f);
    for (auto* c : children) {
        float mn, pf, fx;
        childSizes(*c, axis, mn, pf, fx);
        const float childSize = mn + (pf - mn) * lerp + fx * perFlexible;
        if (control)
            setChildAlongAxis(*c, axis, pos, childSize);
        else
            setChildAlongAxis(*c, axis,
                              pos + (childSize - component(c->sizeDelta(), axis)) * align);
        pos += childSize + spacing;
    }
}

// --- grid --------------------------------------------------------------------------------

void GridLayoutGroup::calculateLayoutInput(int axis) {
    const int n = int(rectChildren().size());
    const float cell = component(cellSize, axis), gap = component(spacing, axis);
    const float pad = float(axis == 0 ? padding.horizontal() : padding.vertical());
    const int count = std::max(1, constraintCount);
    if (axis == 0) {
        int minColumns = 1, preferredColumns = 1;
        if (constraint == GridConstraint::FixedColumnCount) {
            minColumns = preferredColumns = count;
        } else if (constraint == GridConstraint::FixedRowCount) {
            // Division rounded up: 7 children in 3 rows need (7 + 2) / 3 = 3 columns.
            minColumns = preferredColumns = (n + count - 1) / count;
        } else {
            minColumns = 1;
            // Prefers a roughly square grid: 10 children ask for 4 columns.
            preferredColumns = int(std::ceil(std::sqrt(double(n))));
        }
        setTotals(0, pad + (cell + gap) * float(minColumns) - gap,
                  pad + (cell + gap) * float(preferredColumns) - gap, -1);
        return;
    }
    int rows = 1;
    if (constraint == GridConstraint::FixedColumnCount) {
        rows = (n + count - 1) / count;
    } else if (constraint == GridConstraint::FixedRowCount) {
        rows = count;
    } else {
        // The row count depends on the width the first pass settled, which is why the height has
        // to be measured after it.
        const float width = rect().rect().width;
        const int columns =
            std::max(1, int(std::floor((width - float(padding.horizontal()) + spacing.x + 0.001f) /
                                       (cellSize.x + spacing.x))));
        rows = (n + columns - 1) / columns;
    }
    const float h = pad + (cell + gap) * float(rows) - gap;
    // The -1 tells property() that a grid has no flexible size of its own.
    setTotals(1, h, h, -1);
}

void GridLayoutGroup::setLayout(int axis) {
    const auto children = rectChildren();
    const int n = int(children.size());
    // Besides having nothing to place, an empty grid would give the clamps below an upper bound of
    // 0 under a lower bound of 1.
    if (n == 0) return;
    // Sizes first, on the width pass; positions need both axes, so they wait for the height.
    if (axis == 0) {
        for (auto* c : children) {
            setChildAlongAxis(*c, 0, 0, cellSize.x);
            setChildAlongAxis(*c, 1, 0, cellSize.y);
        }
        return;
    }
    const Vector2 size = rect().rect().size();
    int columns = 1, rows = 1;
    const int count = std::max(1, constraintCount);
    if (constraint == GridConstraint::FixedColumnCount) {
        columns = count;
        rows = (n + columns - 1) / columns;
    } else if (constraint == GridConstraint::FixedRowCount) {
        rows = count;
        columns = (n + rows - 1) / rows;
    } else {
        // As many columns as fit. One spacing is added because the last column has none after it:
        // 320 wide with cells of 100 and spacing 10 gives 330 / 110 = 3, and the small extra keeps
        // rounding from turning that into 2. A step of zero or less cannot be divided by, so all
        // children count as fitting.
        columns = cellSize.x + spacing.x <= 0
                      ? n
                      : std::max(1, int(std::floor((size.x - float(padding.horizontal()) +
                                                    spacing.x + 0.001f) /
                                                   (cellSize.x + spacing.x))));
        rows =
            cellSize.y + spacing.y <= 0
                ? n
                : std::max(
                      1, int(std::floor((size.y - float(padding.vertical()) + spacing.y + 0.001f) /
                                        (cellSize.y + spacing.y))));
    }
    // The corner's number holds two choices: its remainder by 2 mirrors the columns, its half
    // mirrors the rows. Value 3 does both.
    const int cornerX = int(startCorner) % 2, cornerY = int(startCorner) / 2;
    int cellsX, cellsY;
    if (startAxis == GridAxis::Horizontal) {
        // Capped at the number of children, so a single short row is aligned by the cells it
        // really has.
        cellsX = std::clamp(columns, 1, n);
        cellsY = std::clamp((n + cellsX - 1) / cellsX, 1, std::max(1, rows));
        // With a fixed constraint every row needed counts, even those that do not fit. The row
        // count here affects only alignment and mirroring; children are still placed by their
        // index.
        if (constraint != GridConstraint::Flexible) cellsY = (n + cellsX - 1) / cellsX;
    } else {
        cellsY = std::clamp(rows, 1, n);
        cellsX = std::clamp((n + cellsY - 1) / cellsY, 1, std::max(1, columns));
        if (constraint != GridConstraint::Flexible) cellsX = (n + cellsY - 1) / cellsY;
    }
    const float needX = float(cellsX) * cellSize.x + float(cellsX - 1) * spacing.x;
    const float needY = float(cellsY) * cellSize.y + float(cellsY - 1) * spacing.y;
    const float startX = startOffset(0, needX), startY = startOffset(1, needY);
    for (int i = 0; i < n; ++i) {
        int px, py;
        // Child 5 with three cells per line lands in column 2, row 1 when rows fill first, and in
        // column 1, row 2 when columns do.
        if (startAxis == GridAxis::Horizontal) {
            px = i % cellsX;
            py = i / cellsX;
        } else {
            px = i / cellsY;
            py = i % cellsY;
        }
        // Mirroring turns column 0 of 3 into column 2; the block as a whole stays where the
        // alignment put it.
        if (cornerX == 1) px = cellsX - 1 - px;
        if (cornerY == 1) py = cellsY - 1 - py;
        setChildAlongAxis(*children[std::size_t(i)], 0,
                          startX + (cellSize.x + spacing.x) * float(px), cellSize.x);
        setChildAlongAxis(*children[std::size_t(i)], 1,
                          startY + (cellSize.y + spacing.y) * float(py), cellSize.y);
    }
}

// --- fitter ------------------------------------------------------------------------------

void ContentSizeFitter::awake() {
    count_.start();
    if (!RectTransform::of(sceneObject())) sceneObject().addComponent<RectTransform>();
}

void ContentSizeFitter::setLayout(int axis) {
    const FitMode mode = axis == 0 ? horizontalFit : verticalFit;
    if (mode == FitMode::Unconstrained) return;
    auto& rt = *RectTransform::of(sceneObject());
    // Reads the sources on its own object, so a group beside the fitter supplies the totals
    // measured in the upward walk.
    const float size = mode == FitMode::MinSize ? minSize(rt, axis) : preferredSize(rt, axis);
    if (component(rt.rect().size(), axis) != size) rt.setSizeWithCurrentAnchors(axis, size);
}

// --- the step ----------------------------------------------------------------------------

void layoutTree(RectTransform& root) {
    if (controllers <= 0) return;
    // The width goes through both walks before the height starts, since heights such as a flexible
    // grid's follow from final widths.
    for (int axis = 0; axis < 2; ++axis) {
        postOrder(root.sceneObject(), axis);
        preOrder(root.sceneObject(), axis);
    }
}

// Unlike layoutTree(), this does not look at the controller count: rectangles can change without
// any group or fitter alive.
void notifyTree(RectTransform& root) {
    notifyWalk(root.sceneObject());
}

}  // namespace engine::canvas
