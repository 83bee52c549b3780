#include "engine/core/utf8.h"

#include <cstdint>
#include <cstring>

namespace engine::utf8 {

namespace {

unsigned char byteAt(std::string_view text, std::size_t i) {
    return static_cast<unsigned char>(text[i]);
}

// The code point of a well-formed sequence of `length` bytes at text[pos].
char32_t codePoint(std::string_view text, std::size_t pos, std::size_t length) {
    static constexpr unsigned char kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    char32_t c = byteAt(text, pos) & kLeadBits[length];
    for (std::size_t k = 1; k < length; ++k) c = (c << 6) | (byteAt(text, pos + k) & 0x3F);
    return c;
}

}  // namespace

Sequence sequenceAt(std::string_view text, std::size_t pos) {
    const unsigned char c = byteAt(text, pos);
    if (c < 0x80) return {1, true};
    std::size_t need;
    // The second byte's range narrows where a wider one would allow an overlong form, a
    // surrogate or a value past U+10FFFF; every later byte is a plain continuation byte.
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        need = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
        need = 2;
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        need = 3;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
    } else {
        return {1, false};
    }
    std::size_t k = 1;
    for (; k <= need; ++k) {
        if (pos + k >= text.size()) break;
        const unsigned char b = byteAt(text, pos + k);
        if (b < lo || b > hi) break;
        lo = 0x80;
        hi = 0xBF;
    }
    if (k > need) return {need + 1, true};
    return {k, false};
}

char32_t next(std::string_view text, std::size_t& pos) {
    const Sequence s = sequenceAt(text, pos);
    const char32_t c = s.wellFormed ? codePoint(text, pos, s.length) : kReplacement;
    pos += s.length;
    return c;
}

void decode(std::string_view text, std::vector<char32_t>& out) {
    // Never more characters than bytes: write into room made once, then cut to size.
    const std::size_t start = out.size();
    out.resize(start + text.size());
    char32_t* o = out.data() + start;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const unsigned char b = byteAt(text, pos);
        if (b < 0x80) {
            *o++ = b;
            ++pos;
            continue;
        }
        // Chinese text is three-byte sequences whose lead allows every continuation byte:
        // checked here without the general path.
        if (((b >= 0xE1 && b <= 0xEC) || b == 0xEE || b == 0xEF) && pos + 2 < text.size()) {
            const unsigned char b1 = byteAt(text, pos + 1), b2 = byteAt(text, pos + 2);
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

bool valid(std::string_view text) {
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        // Eight ASCII bytes at a time: the common case of short protocol texts and keys.
        while (i + 8 <= n) {
            std::uint64_t w;
            std::memcpy(&w, text.data() + i, 8);
            if (w & 0x8080808080808080ull) break;
            i += 8;
        }
        if (i >= n) break;
        const unsigned char b = byteAt(text, i);
        if (b < 0x80) {
            ++i;
            continue;
        }
        // Chinese text (names, chat) is three-byte sequences whose lead allows every
        // continuation byte: checked here without the general path, as decode does.
        if (((b >= 0xE1 && b <= 0xEC) || b == 0xEE || b == 0xEF) && i + 2 < n &&
            (byteAt(text, i + 1) & 0xC0) == 0x80 && (byteAt(text, i + 2) & 0xC0) == 0x80) {
            i += 3;
            continue;
        }
        const Sequence s = sequenceAt(text, i);
        if (!s.wellFormed) return false;
        i += s.length;
    }
    return true;
}

std::string sanitize(std::string_view text) {
    if (valid(text)) return std::string(text);
    std::string out;
    out.reserve(text.size() + 8);
    for (std::size_t i = 0; i < text.size();) {
        const Sequence s = sequenceAt(text, i);
        if (s.wellFormed)
            out.append(text.substr(i, s.length));
        else
            out.append(kReplacementBytes);
        i += s.length;
    }
    return out;
}

std::size_t length(std::string_view text) {
    return characterIndex(text, text.size());
}

std::size_t characterIndex(std::string_view text, std::size_t offset) {
    std::size_t pos = 0, n = 0;
    while (pos < offset && pos < text.size()) {
        pos += sequenceAt(text, pos).length;
        ++n;
    }
    return n;
}

std::size_t byteOffset(std::string_view text, std::size_t index) {
    std::size_t pos = 0;
    for (std::size_t n = 0; n < index && pos < text.size(); ++n)
        pos += sequenceAt(text, pos).length;
    return pos;
}

void append(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(char(c));
    } else if (c < 0x800) {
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

std::u16string toUtf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        char32_t c = next(text, i);
        if (c < 0x10000) {
            out.push_back(char16_t(c));
        } else {
            c -= 0x10000;
            out.push_back(char16_t(0xD800 + (c >> 10)));
            out.push_back(char16_t(0xDC00 + (c & 0x3FF)));
        }
    }
    return out;
}

std::string fromUtf16(std::u16string_view units) {
    std::string out;
    out.reserve(units.size() * 3);
    for (std::size_t i = 0; i < units.size(); ++i) {
        char32_t c = units[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (char32_t(units[++i]) - 0xDC00);
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = kReplacement;
        }
        append(out, c);
    }
    return out;
}

}  // namespace engine::utf8
