/*
 * Builds one static table per layout component, tying each property name to a member pointer and a
 * description. A table is made on the first call and handed out by const reference from then on.
 * The group functions are templates, so each concrete group class gets tables of its own, and
 * `with` adds the shared group entries to the specific ones. The quoted names are what files and
 * scripts use: renaming one breaks them, while a member can be renamed freely.
 */
#pragma once
// The properties of the layout components, each declared once (core/declare.h): the scene
// files' fields and the scripts' properties both come from these tables.
#include "engine/canvas/layout.h"
#include "engine/canvas/padding_json.h"
#include "engine/core/declare.h"

namespace engine::canvas {

// The sizes default to -1, which states nothing; 0 is a stated value. At its default priority of 1
// this element outranks a group's 0, so minWidth 0 here beats a minimum of 80 from the group,
// while -1 leaves the 80.
inline const auto& layoutElementProperties() {
    using E = LayoutElement;
    static const auto table =
        declare<E>()
            .field("ignoreLayout", &E::ignoreLayout, "Left out when its parent group lays out.")
            .field("minWidth", &E::minWidth, "Width it never goes below (negative: not stated).")
            .field("minHeight", &E::minHeight, "Height it never goes below (negative: not stated).")
            .field("preferredWidth", &E::preferredWidth,
                   "Width it asks for when there is room (negative: not stated).")
            .field("preferredHeight", &E::preferredHeight,
                   "Height it asks for when there is room (negative: not stated).")
            .field("flexibleWidth", &E::flexibleWidth,
                   "Its share of the extra width (negative: not stated).")
            .field("flexibleHeight", &E::flexibleHeight,
                   "Its share of the extra height (negative: not stated).")
            .field("layoutPriority", &E::priority,
                   "Among the object's layout sources, the highest priority that states a value "
                   "wins.");
    return table;
}

// What every group has: the padding (files only; scripts call SetPadding) and the corner or
// side its children gather at.
template <class G>
const auto& layoutGroupProperties() {
    // padding_json.h is included for the padding entry: its from_json takes 4 for all four sides,
    // {"left": 8} to change the left alone, and throws for a fraction such as 4.5.
    static const auto table =
        declare<G>()
            .fileOnly("padding", &G::padding,
                      "Room left inside the edges: {left, right, top, bottom} or one number.")
            .field("childAlignment", &G::childAlignment,
                   "Where the children gather when they do not fill the group (an "
                   "engine.Alignment).");
    return table;
}

// Serves the horizontal and the vertical group, which inherit these members from one base. G needs
// all five, so the grid cannot use it.
template <class G>
const auto& linearGroupProperties() {
    static const auto table =
        declare<G>()
            .field("spacing", &G::spacing, "Room between two neighbouring children.")
            .field("childForceExpandWidth", &G::childForceExpandWidth,
                   "Children share the extra width even when they are not flexible.")
            .field("childForceExpandHeight", &G::childForceExpandHeight,
                   "Children share the extra height even when they are not flexible.")
            .field("childControlWidth", &G::childControlWidth,
                   "The group sets its children's widths.")
            .field("childControlHeight", &G::childControlHeight,
                   "The group sets its children's heights.")
            .with(layoutGroupProperties<G>());
    return table;
}

// The grid's spacing is a Vector2, one value per axis. layoutGroupProperties has a deduced return
// type, so its definition must stay above this function.
inline const auto& gridLayoutGroupProperties() {
    using G = GridLayoutGroup;
    static const auto table =
        declare<G>()
            .field("cellSize", &G::cellSize, "The size of every cell.")
            .field("spacing", &G::spacing, "Room between cells, across and down.")
            .field("startCorner", &G::startCorner,
                   "The corner the first cell sits in (an engine.GridCorner).")
            .field("startAxis", &G::startAxis,
                   "The direction cells are filled in first (an engine.GridAxis).")
            .field("constraint", &G::constraint,
                   "Whether the columns or rows are counted (an engine.GridConstraint).")
            .field("constraintCount", &G::constraintCount,
                   "The number of columns or rows the constraint fixes.")
            .with(layoutGroupProperties<G>());
    return table;
}

// The axes have separate modes, so a text can keep its width while its height follows the lines.
inline const auto& contentSizeFitterProperties() {
    using F = ContentSizeFitter;
    static const auto table = declare<F>()
                                  .field("horizontalFit", &F::horizontalFit,
                                         "How the width follows the content (an engine.FitMode).")
                                  .field("verticalFit", &F::verticalFit,
                                         "How the height follows the content (an engine.FitMode).");
    return table;
}

}  // namespace engine::canvas
