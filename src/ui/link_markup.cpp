/*
 * Holds the parsing and geometry behind links: hex colours, character counts for byte offsets, and
 * one box per line of a link. The box code relies on four vertices per character and on lines
 * sorted by first character.
 */
#include "src/ui/link_markup.h"

#include <algorithm>
#include <cstring>

#include "engine/core/hex_digit.h"
#include "engine/text/utf8.h"

namespace Korvane::ui {
namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// One two-character pair as a byte: white space may stand before or after the digits, as a
// number parser that trims its input accepts it.
std::optional<int> hexByte(std::string_view pair) {
    std::size_t b = 0, e = pair.size();
    while (b < e && isSpace(pair[b])) ++b;
    while (e > b && isSpace(pair[e - 1])) --e;
    // A pair of nothing but white space is a failure, not zero.
    if (b == e) return std::nullopt;
    int v = 0;
    for (std::size_t i = b; i < e; ++i) {
        const int d = engine::hexDigit(static_cast<unsigned char>(pair[i]));
        if (d < 0) return std::nullopt;
        // "b8" gives 11 * 16 + 8 = 184; a lone digit, as in " f", gives 15.
        v = v * 16 + d;
    }
    return v;
}

}  // namespace

std::optional<engine::Color> parseHexColor(const char* hex) {
    // Null is white, whereas an empty string goes on to the other overload and fails.
    if (!hex) return engine::Color{1, 1, 1, 1};
    return parseHexColor(std::string_view(hex, std::strlen(hex)));
}

std::optional<engine::Color> parseHexColor(std::string_view hex) {
    if (hex.empty()) return std::nullopt;
    // The skipped first character is a code point, not a byte.
    std::size_t first = 0;
    engine::text::utf8::next(hex, first);
    hex.remove_prefix(first);
    if (hex.size() < 6) return std::nullopt;
    auto r = hexByte(hex.substr(0, 2)), g = hexByte(hex.substr(2, 2)),
         b = hexByte(hex.substr(4, 2));
    if (!r || !g || !b) return std::nullopt;
    return engine::toColor(
        engine::Color32{std::uint8_t(*r), std::uint8_t(*g), std::uint8_t(*b), 255});
}

std::size_t CharacterCursor::at(std::size_t offset) {
    if (offset > text_.size()) offset = text_.size();
    // An offset inside a character still counts that character, as the step over it passes the
    // offset.
    while (byte_ < offset) {
        engine::text::utf8::next(text_, byte_);
        ++chars_;
    }
    return chars_;
}

void collectBoxes(const std::vector<engine::Vector2>& positions,
                  const std::vector<engine::text::TextLine>& lines, int startIndex, int endIndex,
                  bool inclusiveEnd, std::vector<engine::Rect>& boxes) {
    boxes.clear();
    const int count = int(positions.size());
    // A link wholly past the laid-out text ends up without boxes, so it can be neither hit nor
    // underlined.
    if (startIndex < 0 || startIndex >= count) return;
    // The line of the first vertex, then the first character of the line after it.
    auto next = std::upper_bound(
        lines.begin(), lines.end(), startIndex / 4,
        [](int c, const engine::text::TextLine& l) { return c < l.firstCharacter; });
    engine::Vector2 lo = positions[std::size_t(startIndex)], hi = lo;
    const auto rect = [&] { return engine::Rect::minMax(lo, hi); };
    // For a link from 12 to 23 the loop ends before 24 when inclusive, otherwise before 23.
    const int stop = inclusiveEnd ? endIndex + 1 : endIndex;
    for (int i = startIndex; i < stop && i < count; ++i) {
        const engine::Vector2 p = positions[std::size_t(i)];
        // With lines starting at characters 0 and 10, a link over characters 8 to 11 closes its
        // first box at vertex 40.
        if (next != lines.end() && i / 4 >= next->firstCharacter) {
            while (next != lines.end() && i / 4 >= next->firstCharacter) ++next;
            boxes.push_back(rect());
            // The new box starts from this vertex alone, so nothing of the previous line stretches
            // it.
            lo = hi = p;
            continue;
        }
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    // Closes the last line. An empty link skips the loop and gets a box of no size, which
    // hitLink's half-open edges cannot match.
    boxes.push_back(rect());
}

}  // namespace Korvane::ui
