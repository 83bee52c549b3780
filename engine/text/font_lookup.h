#pragma once
// Finding font files: through fontconfig (font_lookup.cpp), or on Windows in its Fonts folders
// (font_lookup_windows.cpp).
#include <optional>
#include <string>

#include "engine/text/font.h"

namespace engine::text::detail {

struct FontMatch {
    FontFile file;
    std::string family;                 // the first family name of the match
    bool familyMatches = false;         // the match carries the requested family name
    bool bold = false, italic = false;  // what the matched face is
};

// The best match for a family (a name or a generic alias such as "sans-serif") in a style;
// `chinese` asks for a face that covers Simplified Chinese. Nothing when no font is installed.
std::optional<FontMatch> matchFont(const std::string& family, FontStyle style, bool chinese);

}  // namespace engine::text::detail
