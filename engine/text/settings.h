#pragma once
// What a text is laid out with. Sizes are in units; the layout works in pixels, a unit being
// `scaleFactor` pixels (the canvas passes its pixels-per-unit times its scale), and hands its
// results back in pixels: a caller that wants units divides by the scale factor.
#include <memory>

#include "engine/text/types.h"

namespace engine::text {

class Font;

struct TextSettings {
    std::shared_ptr<Font> font;
    int fontSize = 14;
    FontStyle style = FontStyle::Normal;
    // A factor of each line's own height.
    float lineSpacing = 1;
    bool richText = true;
    Alignment alignment = Alignment::TopLeft;
    // Wrap breaks lines at the area's width; an area of width 0 or less wraps nowhere.
    HorizontalOverflow horizontalOverflow = HorizontalOverflow::Wrap;
    // Truncate drops every line that does not fit the area's height entirely.
    VerticalOverflow verticalOverflow = VerticalOverflow::Truncate;
    // Best fit: the largest size from min to max at which the text fits the area (in its
    // height, in its width when not wrapping, and when wrapping without breaking a word).
    bool bestFit = false;
    int bestFitMinSize = 10;
    int bestFitMaxSize = 40;
    // The colour of text outside colour tags.
    Rgba8 color;
    // The area, in units, and the point of it that vertex positions are relative to (0, 0 the
    // lower-left corner, 1, 1 the upper-right).
    Point area;
    Point pivot{0.5f, 0.5f};
    float scaleFactor = 1;

    friend bool operator==(const TextSettings&, const TextSettings&) = default;
};

}  // namespace engine::text
