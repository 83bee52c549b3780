#pragma once
// The values the text layout hands to its callers: vertices, line and character records, and the
// settings' enumerations. No GL here: the canvas uploads the atlas and draws the vertices.
#include <cstdint>

#include "engine/core/enum_names.h"

namespace engine::text {

struct Rgba8 {
    std::uint8_t r = 255, g = 255, b = 255, a = 255;
    friend bool operator==(const Rgba8&, const Rgba8&) = default;
};

struct Point {
    float x = 0, y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

// A UI vertex: what the canvas's mesh builder takes.
struct Vertex {
    float x = 0, y = 0, z = 0;
    Rgba8 color;
    float u = 0, v = 0;
};

// Generated vertices come four per character, in this order:
//
//     0 ----- 1        0 top-left       1 top-right
//     |       |        3 bottom-left    2 bottom-right
//     3 ----- 2
//
// so "vertex 3" of a quad is its bottom-left corner. The quad is two triangles, 0-1-2 and 2-3-0.
// Positions are in pixels (units times the settings' scale factor), y pointing up, relative to
// the pivot of the layout area.
inline constexpr int kVertexTopLeft = 0;
inline constexpr int kVertexTopRight = 1;
inline constexpr int kVertexBottomRight = 2;
inline constexpr int kVertexBottomLeft = 3;

enum class FontStyle : std::uint8_t { Normal = 0, Bold = 1, Italic = 2, BoldItalic = 3 };
constexpr EnumNames<FontStyle, 4> enumNames(FontStyle) {
    return {"FontStyle",
            {{{"Normal", FontStyle::Normal},
              {"Bold", FontStyle::Bold},
              {"Italic", FontStyle::Italic},
              {"BoldItalic", FontStyle::BoldItalic}}}};
}

// Nine positions: vertical part (top, middle, bottom) times horizontal part (left, center, right).
enum class Alignment : std::uint8_t {
    TopLeft,
    TopCenter,
    TopRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    BottomLeft,
    BottomCenter,
    BottomRight,
};
constexpr EnumNames<Alignment, 9> enumNames(Alignment) {
    return {"Alignment",
            {{{"TopLeft", Alignment::TopLeft},
              {"TopCenter", Alignment::TopCenter},
              {"TopRight", Alignment::TopRight},
              {"MiddleLeft", Alignment::MiddleLeft},
              {"MiddleCenter", Alignment::MiddleCenter},
              {"MiddleRight", Alignment::MiddleRight},
              {"BottomLeft", Alignment::BottomLeft},
              {"BottomCenter", Alignment::BottomCenter},
              {"BottomRight", Alignment::BottomRight}}}};
}

enum class HorizontalOverflow : std::uint8_t { Wrap, Overflow };
constexpr EnumNames<HorizontalOverflow, 2> enumNames(HorizontalOverflow) {
    return {"HorizontalOverflow",
            {{{"Wrap", HorizontalOverflow::Wrap}, {"Overflow", HorizontalOverflow::Overflow}}}};
}
enum class VerticalOverflow : std::uint8_t { Truncate, Overflow };
constexpr EnumNames<VerticalOverflow, 2> enumNames(VerticalOverflow) {
    return {"VerticalOverflow",
            {{{"Truncate", VerticalOverflow::Truncate}, {"Overflow", VerticalOverflow::Overflow}}}};
}

// One laid-out line. `top` is the y of its upper edge in vertex coordinates; `height` is its
// pitch (the tallest face's line height on it, times the line spacing).
struct TextLine {
    int firstCharacter = 0;
    float height = 0;
    float top = 0;
};

// One laid-out character: where its pen stood on the baseline and how far it moved the pen.
struct TextCharacter {
    Point pen;
    float advance = 0;
};

}  // namespace engine::text
