#pragma once
// UTF-8, the system's own encoding, and its one rule for malformed input. Well-formed means the
// Unicode standard's table of byte sequences: no overlong form, no encoded surrogate, nothing past
// U+10FFFF. Anything else becomes U+FFFD, one replacement for each maximal ill-formed subpart
// (the longest start of a well-formed sequence, at least one byte), the way standard decoders do
// it: a cut-off character is one replacement, and the next character is never swallowed.
//
// The text layout counts what this decodes as characters: four vertices per character, line
// starts and the link widgets' positions are indices in code points, so a character outside the
// Basic Multilingual Plane is one character, and a replacement is one character too.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace engine::utf8 {

inline constexpr char32_t kReplacement = 0xFFFD;
inline constexpr std::string_view kReplacementBytes = "\xEF\xBF\xBD";

// The bytes at text[pos] that decode as one: a well-formed sequence, or the maximal ill-formed
// subpart that one U+FFFD stands for. pos < text.size().
struct Sequence {
    std::size_t length;
    bool wellFormed;
};
Sequence sequenceAt(std::string_view text, std::size_t pos);

// Decodes one character at `text[pos]` (U+FFFD for a malformed one), advancing `pos` past it.
char32_t next(std::string_view text, std::size_t& pos);

// Appends every character of `text` to `out`.
void decode(std::string_view text, std::vector<char32_t>& out);

bool valid(std::string_view text);
// `text` with every maximal ill-formed subpart replaced by EF BF BD.
std::string sanitize(std::string_view text);

// Number of characters in `text`.
std::size_t length(std::string_view text);
// Number of characters that begin before byte `offset` (a byte position from a regular
// expression match, say): the character index the layout's output uses for that place.
std::size_t characterIndex(std::string_view text, std::size_t offset);
// Byte position where character `index` begins; the text's size when it has fewer characters.
std::size_t byteOffset(std::string_view text, std::size_t index);

void append(std::string& out, char32_t c);

// UTF-16 both ways. A malformed UTF-8 sequence becomes one U+FFFD as above; a lone surrogate
// becomes U+FFFD.
std::u16string toUtf16(std::string_view text);
std::string fromUtf16(std::u16string_view units);

}  // namespace engine::utf8
