#pragma once
// What a text is laid out with. Sizes are in units; the layout works in pixels, a unit being
// `scaleFactor` pixels (the canvas passes its pixels-per-unit times its scale), and hands its
// results back in pixels: a caller that wants units divides by the scale factor.
#include <memory>

#include "engine/text/types.h"

namespace engine::text {

class Font;

struct GenerationSettings {
    std::shared_ptr<Font> font;
    int fontSize = 14;
    FontStyle fontStyle = FontStyle::Normal;
    // A factor of each line's own height.
    float lineSpacing = 1;
    bool richText = true;
    TextAnchor textAnchor = TextAnchor::UpperLeft;
    // Wrap breaks lines at the area's width; an area of width 0 or less wraps nowhere.
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    // Truncate drops every line that does not fit the area's height entirely.
    VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
    // Best fit: the largest size from min to max at which the text fits the area (in its
    // height, in its width when not wrapping, and when wrapping without breaking a word).
    bool resizeTextForBestFit = false;
    int resizeTextMinSize = 10;
    int resizeTextMaxSize = 40;
    // The colour of text outside colour tags.
    Color32 color;
    // The area, in units, and the point of it that vertex positions are relative to (0, 0 the
    // lower-left corner, 1, 1 the upper-right).
    Point generationExtents;
    Point pivot{0.5f, 0.5f};
    float scaleFactor = 1;

    friend bool operator==(const GenerationSettings&, const GenerationSettings&) = default;
};

}  // namespace engine::text
