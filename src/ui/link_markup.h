#pragma once
// What the two link widgets share: the link colour parser, the conversion of generated text
// vertices into mesh vertices, the boxes of a link found from its vertex positions, and the hit
// test over those boxes.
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

// A generated vertex as a mesh vertex: its position times `unitsPerPixel` moved by `offset`.
// Written in place field by field: it runs for every vertex of every rebuild.
inline void toUIVertex(engine::canvas::UIVertex& v, const engine::text::Vertex& g,
                       float unitsPerPixel, engine::Vector2 offset) {
    v.x = g.x * unitsPerPixel + offset.x;
    v.y = g.y * unitsPerPixel + offset.y;
    v.z = g.z;
    v.r = g.color.r;
    v.g = g.color.g;
    v.b = g.color.b;
    v.a = g.color.a;
    // The atlas counts rows from the top, the device from the bottom.
    v.u = g.u;
    v.v = 1 - g.v;
}

// How a link's vertices are walked into one box per line.
struct BoxRule {
    // The vertex at the link's end index is visited too.
    bool inclusiveEnd = false;
    // A vertex within 1 of the box's left edge and below its bottom also starts a line (a
    // wrapped link whose second line begins at the same x as its first).
    bool belowAndAligned = false;
};

// Fills `boxes` (lower-left corner, width, height) from positions[start..end]; none when
// start is past the positions. A vertex more than 0.1 left of the box's left edge starts a
// new line; any other grows the box, so one up to 0.1 left of the edge widens it.
void collectBoxes(const std::vector<engine::Vector2>& positions, int startIndex, int endIndex,
                  BoxRule rule, std::vector<engine::Rect>& boxes);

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
