#pragma once
// Character classes the layout breaks lines by.
namespace engine::text {

// Ideographs and the characters set among them (kana, CJK punctuation, full-width forms): a line
// may break between any two of them, and their faces space them on their advances alone.
constexpr bool isIdeographic(char32_t c) {
    return (c >= 0x2E80 && c <= 0x31FF) ||  // radicals, CJK punctuation, kana, bopomofo
           (c >= 0x3400 && c <= 0x4DBF) ||  // extension A
           (c >= 0x4E00 && c <= 0x9FFF) ||  // unified ideographs
           (c >= 0xF900 && c <= 0xFAFF) ||  // compatibility ideographs
           (c >= 0xFE30 && c <= 0xFE4F) ||  // compatibility forms
           (c >= 0xFF00 && c <= 0xFFEF) ||  // full-width forms
           (c >= 0x20000 && c <= 0x3FFFF);  // supplementary ideographic planes
}

// Spaces a line breaks after (a no-break space is not one of them).
constexpr bool isBreakingSpace(char32_t c) {
    return c == U' ' || c == U'\t' || c == 0x3000 || (c >= 0x2000 && c <= 0x200A && c != 0x2007);
}

}  // namespace engine::text
