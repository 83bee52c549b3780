#pragma once
// What the two link widgets share: the link colour parser, character positions of match
// offsets, the boxes of a link found from its vertex positions and lines, and the hit test over
// those boxes.
#include <optional>
#include <string_view>
#include <vector>

#include "engine/canvas/mesh_builder.h"
#include "engine/core/math.h"
#include "engine/text/types.h"

namespace Korvane::ui {

// "#rrggbb" (the first character is skipped whatever it is, digits in either case, white space
// around a pair accepted, characters after the sixth digit ignored) as an opaque colour; null
// gives opaque white. nullopt when the value cannot be parsed.
std::optional<engine::Color> parseHexColor(const char* hex);
std::optional<engine::Color> parseHexColor(std::string_view hex);

// Character positions of byte offsets met in increasing order in one text (the matches of a
// pattern, left to right): each byte is decoded once, so n matches cost the text's length, not
// n times it. A position counts the characters that begin before the offset.
class CharacterCursor {
  public:
    explicit CharacterCursor(std::string_view text) : text_(text) {}
    // `offset` must not be below the one asked before.
    std::size_t at(std::size_t offset);
    // Bytes decoded so far.
    std::size_t walked() const { return byte_; }

  private:
    std::string_view text_;
    std::size_t byte_ = 0, chars_ = 0;
};

// Fills `boxes` (lower-left corner, width, height) with one box per drawn line of a link: the
// bounds of its vertices on that line, from positions[startIndex] up to endIndex (the vertex
// at endIndex itself too when `inclusiveEnd`); none when startIndex is past the positions.
// Which line a vertex is on comes from the layout's `lines` (vertex 4i + k is character i),
// not from where it lands, so lines that start at the same x stay apart and a box never
// reaches under the text of another line.
void collectBoxes(const std::vector<engine::Vector2>& positions,
                  const std::vector<engine::text::TextLine>& lines, int startIndex, int endIndex,
                  bool inclusiveEnd, std::vector<engine::Rect>& boxes);

// The 1-based number of the first link with a box holding `p` (edges half-open), or 0.
template <class Links>
int hitLink(const Links& links, engine::Vector2 p) {
    int k = 0;
    for (const auto& link : links) {
        ++k;
        for (const auto& b : link.boxes)
            if (p.x >= b.x && p.x < b.x + b.width && p.y >= b.y && p.y < b.y + b.height) return k;
    }
    return 0;
}

}  // namespace Korvane::ui
