#pragma once
// Rich text markup, read character by character.
//
//   <b>…</b>  <i>…</i>  <size=N>…</size>  <color=#rrggbb>…</color>  <color=#rrggbbaa>…</color>
//   <color=red>…</color>  <quad name=… size=… width=…/>
//
// Tags nest. A tag is markup only when it is well formed and, for the paired ones, closed in
// order: a closing tag that does not close the innermost open tag, and an opening tag that is
// never closed, stay literal text, as does anything else between "<" and ">". Names are
// lower case; values may be quoted. `size` is in units (the settings' font size is one); a
// quad's `size` may be a percentage of the current size, its `width` (the box's width over its
// height) a number or a percentage; a quad's unquoted name reaches up to the next attribute.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/text/types.h"

namespace engine::text::detail {

enum class CharKind : std::uint8_t { Visible, Markup, QuadBox };

struct CharAttr {
    CharKind kind = CharKind::Visible;
    FontStyle style = FontStyle::Normal;
    std::uint16_t quad = 0;  // index into the quads, for a QuadBox
    float size = 0;          // in units; 0 = the settings' size
    Rgba8 color;
};

struct QuadBox {
    std::string name;
    float size = 0;  // in units, or a factor of the current size when `relative`
    bool relative = false;
    float width = 1;  // box width over box height
};

// Fills one attribute per character of `text`.
void parseRichText(const std::vector<char32_t>& text, FontStyle baseStyle, Rgba8 baseColor,
                   std::vector<CharAttr>& out, std::vector<QuadBox>& quads);

// A colour value of a tag: "#rrggbb", "#rrggbbaa" or a name; false when it is none of them.
bool parseColor(std::u32string_view value, Rgba8& out);

}  // namespace engine::text::detail
