/*
 * Walks UTF-8 text one character at a time and answers how a console should show each one. The
 * decoder underlies both the search for the last character and the caret conversion; each of those
 * moves on by the length it reports, which is at least 1, so broken bytes cannot stall a loop. The
 * width and colour functions are plain lookups, and nothing here keeps state.
 */
#include "engine/platform/console_text.h"

namespace engine::consoleText {

CodePoint decodeUtf8(std::string_view text, std::size_t pos) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    if (lead < 0x80) return {lead, 1, true};
    std::size_t need = 0;
    char32_t value = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 1;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 2;
        value = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 3;
        value = lead & 0x07;
    } else {
        return {0xFFFD, 1, true};
    }
    for (std::size_t i = 1; i <= need; ++i) {
        // The text ends inside a sequence whose bytes were valid so far. A caller reading input
        // can wait for more, while one walking finished text steps over a single byte.
        if (pos + i >= text.size()) return {0xFFFD, 1, false};
        const unsigned char c = byte(pos + i);
        if ((c & 0xC0) != 0x80) return {0xFFFD, 1, true};
        // Each continuation byte adds six bits: E2 82 AC starts at 0x02, becomes 0x82, then
        // 0x20AC.
        value = (value << 6) | (c & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not characters.
    static constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
    // Indexed by the number of continuation bytes: E0 80 80 decodes to 0, below the 0x800 a
    // three-byte form must reach, so it is refused.
    if (value < kLeast[need] || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF)
        return {0xFFFD, 1, true};
    return {value, need + 1, true};
}

std::size_t lastCharacterStart(std::string_view text) {
    std::size_t pos = 0, last = 0;
    while (pos < text.size()) {
        last = pos;
        pos += decodeUtf8(text, pos).length;
    }
    return last;
}

int cellWidth(char32_t c) {
    struct Range {
        char32_t first, last;
    };
    static constexpr Range kCombining[] = {
        {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x0610, 0x061A}, {0x064B, 0x065F},
        {0x200B, 0x200F}, {0x20D0, 0x20FF}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F},
    };
    static constexpr Range kWide[] = {
        {0x1100, 0x115F},   {0x2E80, 0x303E},   {0x3041, 0x33FF},   {0x3400, 0x4DBF},
        {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},   {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},
        {0xFE30, 0xFE4F},   {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},   {0x1F300, 0x1F64F},
        {0x1F900, 0x1F9FF}, {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD},
    };
    for (auto r : kCombining)
        if (c >= r.first && c <= r.last) return 0;
    for (auto r : kWide)
        if (c >= r.first && c <= r.last) return 2;
    return 1;
}

bool isShownControl(char32_t c) {
    if (c == '\n' || c == '\t') return false;
    return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F);
}

std::string caretForm(std::string_view text, CarriageReturns carriageReturns) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        auto cp = decodeUtf8(text, pos);
        // A carriage return takes one byte, so pos + 1 is the next character.
        bool keptReturn = cp.value == '\r' && (carriageReturns == CarriageReturns::Keep ||
                                               (pos + 1 < text.size() && text[pos + 1] == '\n'));
        if (!keptReturn && isShownControl(cp.value)) {
            out += '^';
            // ESC is 0x1B, and adding '@' (0x40) gives '['.
            out += char(cp.value < 0x20 ? cp.value + '@' : '?');
        } else {
            out.append(text.substr(pos, cp.length));
        }
        pos += cp.length;
    }
    return out;
}

int ansiForeground(int paletteIndex) {
    // Windows orders the bits blue, green, red; ANSI orders them red, green, blue.
    const int i = paletteIndex & 0x0F;
    // Swaps the red and blue bits and leaves green in place: index 9, bright blue, gives 4 and so
    // 94.
    const int ansi = ((i & 4) ? 1 : 0) | (i & 2) | ((i & 1) ? 4 : 0);
    return ((i & 8) ? 90 : 30) + ansi;
}

}  // namespace engine::consoleText
