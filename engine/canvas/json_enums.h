/*
 * Lets the JSON library convert the canvas and text enumerations to and from their names, and
 * paddings to and from an object or a single number. The library finds these functions by
 * argument-dependent lookup, so each one has to sit in the namespace of its type, which is why the
 * text enumerations have a block of their own at the end. Code that converts one of these types
 * must include this header first, or enumerations fall back to plain integers.
 */
#pragma once
// Scene and template files write the canvas's enumerations by name.
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/canvas/canvas.h"
#include "engine/canvas/image.h"
#include "engine/canvas/layout.h"
#include "engine/canvas/scroll_view.h"
#include "engine/text/types.h"

namespace engine::canvas {

// In each of these tables the first pair is also the fallback: a name that is not listed, or is
// spelled in another case, reads as that first value without an error. Reordering the pairs
// therefore changes what a mistyped file loads as.
NLOHMANN_JSON_SERIALIZE_ENUM(RenderMode, {{RenderMode::ScreenSpaceOverlay, "ScreenSpaceOverlay"},
                                          {RenderMode::ScreenSpaceCamera, "ScreenSpaceCamera"}})
NLOHMANN_JSON_SERIALIZE_ENUM(ScaleMode, {{ScaleMode::ConstantPixelSize, "ConstantPixelSize"},
                                         {ScaleMode::ScaleWithScreenSize, "ScaleWithScreenSize"}})
NLOHMANN_JSON_SERIALIZE_ENUM(ImageType,
                             {{ImageType::Simple, "Simple"}, {ImageType::Sliced, "Sliced"}})
NLOHMANN_JSON_SERIALIZE_ENUM(FitMode, {{FitMode::Unconstrained, "Unconstrained"},
                                       {FitMode::MinSize, "MinSize"},
                                       {FitMode::PreferredSize, "PreferredSize"}})
NLOHMANN_JSON_SERIALIZE_ENUM(GridCorner, {{GridCorner::TopLeft, "TopLeft"},
                                          {GridCorner::TopRight, "TopRight"},
                                          {GridCorner::BottomLeft, "BottomLeft"},
                                          {GridCorner::BottomRight, "BottomRight"}})
NLOHMANN_JSON_SERIALIZE_ENUM(GridAxis, {{GridAxis::Horizontal, "Horizontal"},
                                        {GridAxis::Vertical, "Vertical"}})
NLOHMANN_JSON_SERIALIZE_ENUM(GridConstraint,
                             {{GridConstraint::Flexible, "Flexible"},
                              {GridConstraint::FixedColumnCount, "FixedColumnCount"},
                              {GridConstraint::FixedRowCount, "FixedRowCount"}})

inline void to_json(nlohmann::json& j, const Padding& p) {
    // Writes the four-sided form even for a padding that was read from one number.
    j = {{"left", p.left}, {"right", p.right}, {"top", p.top}, {"bottom", p.bottom}};
}
inline void from_json(const nlohmann::json& j, Padding& p) {
    // One integer sets all four sides. A fraction such as 2.5 is not an integer here and ends in
    // the throw below, as do strings, arrays and null.
    if (j.is_number_integer()) {
        p.left = p.right = p.top = p.bottom = j.get<int>();
        return;
    }
    if (!j.is_object()) throw std::invalid_argument("padding: expected {left, right, top, bottom}");
    // A missing key keeps the side `p` already has: {"left": 4} read over a padding of 2 gives 4,
    // 2, 2, 2. A key holding something other than a number throws from the library, and the sides
    // assigned before it stay changed.
    p.left = j.value("left", p.left);
    p.right = j.value("right", p.right);
    p.top = j.value("top", p.top);
    p.bottom = j.value("bottom", p.bottom);
}

// An unknown name reads as Unrestricted, replacing whatever mode the target held.
NLOHMANN_JSON_SERIALIZE_ENUM(MovementType, {{MovementType::Unrestricted, "Unrestricted"},
                                            {MovementType::Elastic, "Elastic"},
                                            {MovementType::Clamped, "Clamped"}})

}  // namespace engine::canvas

namespace engine::text {
// The same fallback applies to text: unknown names become Normal, TopLeft, Wrap and Truncate.
NLOHMANN_JSON_SERIALIZE_ENUM(FontStyle, {{FontStyle::Normal, "Normal"},
                                         {FontStyle::Bold, "Bold"},
                                         {FontStyle::Italic, "Italic"},
                                         {FontStyle::BoldItalic, "BoldItalic"}})
NLOHMANN_JSON_SERIALIZE_ENUM(Alignment, {{Alignment::TopLeft, "TopLeft"},
                                         {Alignment::TopCenter, "TopCenter"},
                                         {Alignment::TopRight, "TopRight"},
                                         {Alignment::MiddleLeft, "MiddleLeft"},
                                         {Alignment::MiddleCenter, "MiddleCenter"},
                                         {Alignment::MiddleRight, "MiddleRight"},
                                         {Alignment::BottomLeft, "BottomLeft"},
                                         {Alignment::BottomCenter, "BottomCenter"},
                                         {Alignment::BottomRight, "BottomRight"}})
NLOHMANN_JSON_SERIALIZE_ENUM(HorizontalOverflow, {{HorizontalOverflow::Wrap, "Wrap"},
                                                  {HorizontalOverflow::Overflow, "Overflow"}})
NLOHMANN_JSON_SERIALIZE_ENUM(VerticalOverflow, {{VerticalOverflow::Truncate, "Truncate"},
                                                {VerticalOverflow::Overflow, "Overflow"}})
}  // namespace engine::text
