/*
 * Converts between UTF-8 bytes and code points and between byte offsets and character indices.
 * next() holds the decoding rules; counting goes through it, and decode() adds shortcuts that give
 * the same characters, so indices agree with the decoded text. Malformed input is not an error: it
 * yields kReplacement and decoding goes on.
 */
#include "engine/text/utf8.h"

#include <string>

namespace engine::text::utf8 {

// `pos` must lie inside the text. A failure moves it by one byte only, so a sequence cut short
// gives one replacement per byte: E4 B8 at the end of the text gives two.
char32_t next(std::string_view text, std::size_t& pos) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char b0 = byte(pos);
    if (b0 < 0x80) {
        ++pos;
        return b0;
    }
    int extra;
    char32_t c, min;
    // C0 and C1 could only begin overlong forms, and bytes from F5 up only values beyond 10FFFF,
    // so neither counts as a lead byte.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        extra = 1, c = b0 & 0x1F, min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        extra = 2, c = b0 & 0x0F, min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        extra = 3, c = b0 & 0x07, min = 0x10000;
    } else {
        ++pos;
        return kReplacement;
    }
    if (pos + std::size_t(extra) >= text.size()) {
        ++pos;
        return kReplacement;
    }
    for (int i = 1; i <= extra; ++i) {
        unsigned char b = byte(pos + std::size_t(i));
        if ((b & 0xC0) != 0x80) {
            ++pos;
            return kReplacement;
        }
        c = (c << 6) | (b & 0x3F);
    }
    // Catches what the lead byte lets through: E0 80 80 decodes to 0, below the 0x800 that three
    // bytes must reach, and surrogates are no characters.
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        ++pos;
        return kReplacement;
    }
    pos += std::size_t(extra) + 1;
    return c;
}

void decode(std::string_view text, std::vector<char32_t>& out) {
    // Never more characters than bytes: write into room made once, then cut to size.
    const std::size_t start = out.size();
    // What `out` already holds is kept; the new characters go behind it.
    out.resize(start + text.size());
    char32_t* o = out.data() + start;
    std::size_t pos = 0;
    while (pos < text.size()) {
        auto b = static_cast<unsigned char>(text[pos]);
        if (b < 0x80) {
            *o++ = b;
            ++pos;
            continue;
        }
        // Chinese text is three-byte sequences: checked here without the general path.
        if (((b >= 0xE1 && b <= 0xEC) || b == 0xEE || b == 0xEF) && pos + 2 < text.size()) {
            // E0 and ED are left to next(), as their sequences may be overlong or surrogates. Here
            // E4 B8 AD gives 4E2D.
            auto b1 = static_cast<unsigned char>(text[pos + 1]);
            auto b2 = static_cast<unsigned char>(text[pos + 2]);
            if ((b1 & 0xC0) == 0x80 && (b2 & 0xC0) == 0x80) {
                *o++ = char32_t((b & 0x0F) << 12 | (b1 & 0x3F) << 6 | (b2 & 0x3F));
                pos += 3;
                continue;
            }
        }
        *o++ = next(text, pos);
    }
    out.resize(std::size_t(o - out.data()));
}

std::size_t length(std::string_view text) {
    return characterIndex(text, text.size());
}

// An offset inside a character counts that character too: offset 1 in a two-byte one gives 1.
std::size_t characterIndex(std::string_view text, std::size_t offset) {
    std::size_t pos = 0, n = 0;
    while (pos < offset && pos < text.size()) {
        next(text, pos);
        ++n;
    }
    return n;
}

// An index past the last character gives the text's size.
std::size_t byteOffset(std::string_view text, std::size_t index) {
    std::size_t pos = 0;
    for (std::size_t n = 0; n < index && pos < text.size(); ++n) next(text, pos);
    return pos;
}

void append(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(char(c));
    } else if (c < 0x800) {
        // The lead byte takes the high bits and the next one the low six: E9 becomes C3 A9.
        out.push_back(char(0xC0 | (c >> 6)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(char(0xE0 | (c >> 12)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (c >> 18)));
        out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    }
}

}  // namespace engine::text::utf8
