#include "engine/core/utf8.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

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

constexpr std::uint64_t kHigh = 0x8080808080808080ull;

std::uint64_t load8(const unsigned char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}
std::uint64_t load4(const unsigned char* p) {
    std::uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
}

// The n bytes at p (n <= 8) in one word, byte i at bits 8i; the bytes above n are zero.
std::uint64_t word(const unsigned char* p, std::size_t n) {
    if (n == 8) return load8(p);
    if (n >= 4) return load4(p) | (load4(p + n - 4) >> (8 * (8 - n)) << 32);
    std::uint64_t w = 0;
    for (std::size_t i = 0; i < n; ++i) w |= std::uint64_t(p[i]) << (8 * i);
    return w;
}

// Texts of up to 16 bytes (names, keys, short messages), without a branch per character: a
// text of ASCII and of two- and three-byte sequences is well-formed exactly when its
// continuation bytes are the ones its leads call for. Leads whose sequences have narrower rules
// (C0, C1, E0, ED, F0 to FF) are left to the general path. 1 well-formed, 0 not, -1 left.
#if defined(__SSE2__) || defined(_M_X64)
// All 16 bytes in one register, each compared as a signed byte (80 to BF are -128 to -65).
int validShort(const unsigned char* p, std::size_t n) {
    const std::uint64_t w0 = word(p, n < 8 ? n : 8);
    const std::uint64_t w1 = n > 8 ? load8(p + n - 8) >> (8 * (16 - n)) : 0;
    if (((w0 | w1) & kHigh) == 0) return 1;
    const __m128i v = _mm_set_epi64x(std::int64_t(w1), std::int64_t(w0));
    auto below = [v](int b) { return _mm_cmplt_epi8(v, _mm_set1_epi8(char(b))); };
    auto equal = [](__m128i x, int b) { return _mm_cmpeq_epi8(x, _mm_set1_epi8(char(b))); };
    const __m128i continuation = below(0xC0 - 256);
    const __m128i notFour = below(0xF0 - 256);
    const __m128i lead = _mm_andnot_si128(continuation, _mm_and_si128(notFour, below(0)));
    const __m128i lead3 = _mm_andnot_si128(below(0xE0 - 256), notFour);
    const __m128i other =
        _mm_or_si128(_mm_or_si128(_mm_andnot_si128(notFour, below(0)),
                                  equal(_mm_and_si128(v, _mm_set1_epi8(char(0xFE))), 0xC0)),
                     _mm_or_si128(equal(v, 0xE0), equal(v, 0xED)));
    if (_mm_movemask_epi8(other)) return -1;
    const __m128i want = _mm_or_si128(_mm_slli_si128(lead, 1), _mm_slli_si128(lead3, 2));
    // A lead in the last bytes that calls for bytes past the sixteenth.
    const int past = (_mm_movemask_epi8(lead) >> 15) | (_mm_movemask_epi8(lead3) >> 14);
    return (_mm_movemask_epi8(_mm_xor_si128(continuation, want)) | past) == 0;
}
#else
// Per byte 0x80 where the byte (at most 7F) is not zero.
std::uint64_t nonZero(std::uint64_t t) {
    return ((t + 0x7F7F7F7F7F7F7F7Full) | t) & kHigh;
}

int validShort(const unsigned char* p, std::size_t n) {
    const std::uint64_t w0 = word(p, n < 8 ? n : 8);
    const std::uint64_t w1 = n > 8 ? load8(p + n - 8) >> (8 * (16 - n)) : 0;
    if (((w0 | w1) & kHigh) == 0) return 1;
    // Each as bit 7 of its byte: continuation bytes, leads, three-byte leads, and the leads
    // left to the general path.
    std::uint64_t other = 0;
    auto roles = [&other](std::uint64_t w, std::uint64_t& continuation, std::uint64_t& lead,
                          std::uint64_t& lead3) {
        const std::uint64_t b7 = w & kHigh, b6 = (w << 1) & kHigh, b5 = (w << 2) & kHigh,
                            b4 = (w << 3) & kHigh;
        const std::uint64_t low = w & 0x0F0F0F0F0F0F0F0Full;
        continuation = b7 & ~b6;
        lead = b7 & b6 & ~(b5 & b4);
        lead3 = lead & b5;
        other |= (b7 & b6 & b5 & b4) | (lead & ~b5 & ~nonZero(w & 0x1E1E1E1E1E1E1E1Eull)) |
                 (lead3 & ~(nonZero(low) & nonZero(low ^ 0x0D0D0D0D0D0D0D0Dull)));
    };
    std::uint64_t c0, l0, t0, c1, l1, t1;
    roles(w0, c0, l0, t0);
    roles(w1, c1, l1, t1);
    if (other) return -1;
    const std::uint64_t want0 = (l0 << 8) | (t0 << 16);
    const std::uint64_t want1 = (l1 << 8) | (t1 << 16) | (l0 >> 56) | (t0 >> 48);
    // A lead in the last bytes that calls for bytes past the sixteenth.
    const std::uint64_t past = (l1 >> 56) | (t1 >> 48);
    return ((c0 ^ want0) | (c1 ^ want1) | past) == 0;
}

#endif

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
    if (n <= 16) {
        const int r = validShort(reinterpret_cast<const unsigned char*>(text.data()), n);
        if (r >= 0) return r == 1;
    }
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
