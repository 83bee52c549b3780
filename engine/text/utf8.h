#pragma once
// What a "character" of laid-out text is. Scripts hand over UTF-8; the layout and every index
// into its output (four vertices per character, line starts, the link widgets' positions) count
// Unicode code points, so a character outside the Basic Multilingual Plane is one character, not
// two. A byte that does not begin a well-formed sequence (a stray continuation byte, a truncated
// or overlong sequence, an encoded surrogate, a value above U+10FFFF) counts as one character of
// its own and is shown as U+FFFD: a broken string still lays out, and its indices stay defined.
#include <cstddef>
#include <string_view>
#include <vector>

namespace engine::text::utf8 {

inline constexpr char32_t kReplacement = 0xFFFD;

// Decodes one character at `text[pos]`, advancing `pos` past it.
char32_t next(std::string_view text, std::size_t& pos);

// Appends every character of `text` to `out`.
void decode(std::string_view text, std::vector<char32_t>& out);

// Number of characters in `text`.
std::size_t length(std::string_view text);

// Number of characters that begin before byte `offset` (a byte position from a regular
// expression match, say) -- the character index the layout's output uses for that place.
std::size_t characterIndex(std::string_view text, std::size_t offset);

// Byte position where character `index` begins; the text's size when it has fewer characters.
std::size_t byteOffset(std::string_view text, std::size_t index);

void append(std::string& out, char32_t c);

}  // namespace engine::text::utf8
