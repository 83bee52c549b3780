#include "engine/io/encoding.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <iconv.h>
#endif

#include <cerrno>
#include <stdexcept>

namespace engine {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// Length of the well-formed sequence at s[i], or 0 when it is malformed. Follows the table of
// well-formed byte sequences of the Unicode standard (no overlongs, no surrogates).
std::size_t sequenceLength(std::string_view s, std::size_t i) {
    auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    if (c < 0x80) return 1;
    std::size_t n;
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    if (i + 1 >= s.size() || b(i + 1) < lo || b(i + 1) > hi) return 0;
    for (std::size_t k = 2; k < n; ++k)
        if (i + k >= s.size() || (b(i + k) & 0xC0) != 0x80) return 0;
    return n;
}

// The number of bytes that one U+FFFD stands for: the longest prefix of a well-formed sequence
// ("maximal subpart"), at least one byte, so a cut-off character gives one replacement.
std::size_t malformedLength(std::string_view s, std::size_t i) {
    auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    std::size_t n = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF)
        n = 2;
    else if (c >= 0xE0 && c <= 0xEF)
        n = 3, lo = c == 0xE0 ? 0xA0 : 0x80, hi = c == 0xED ? 0x9F : 0xBF;
    else if (c >= 0xF0 && c <= 0xF4)
        n = 4, lo = c == 0xF0 ? 0x90 : 0x80, hi = c == 0xF4 ? 0x8F : 0xBF;
    else
        return 1;
    std::size_t k = 1;
    if (i + 1 < s.size() && b(i + 1) >= lo && b(i + 1) <= hi) {
        k = 2;
        while (k < n && i + k < s.size() && (b(i + k) & 0xC0) == 0x80) ++k;
    }
    return k;
}

#ifndef _WIN32
class Iconv {
  public:
    Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error(std::string("text conversion from ") + from + " to " + to +
                                     " is not available");
    }
    ~Iconv() { iconv_close(cd_); }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;

    // Converts as much of [in, in+left) as it can; returns false at a byte sequence that it
    // cannot convert (EILSEQ) or that is cut off (EINVAL), with `in` left there.
    bool convert(const char*& in, std::size_t& left, std::string& out) {
        char buf[1024];
        while (left > 0) {
            char* dst = buf;
            std::size_t room = sizeof buf;
            const std::size_t r = iconv(cd_, const_cast<char**>(&in), &left, &dst, &room);
            out.append(buf, static_cast<std::size_t>(dst - buf));
            if (r != static_cast<std::size_t>(-1)) continue;
            if (errno == E2BIG) continue;
            return false;
        }
        return true;
    }
    void reset() { iconv(cd_, nullptr, nullptr, nullptr, nullptr); }

  private:
    iconv_t cd_;
};

#endif

}  // namespace

bool isValidUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = sequenceLength(s, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::string sanitizeUtf8(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        if (const std::size_t n = sequenceLength(s, i)) {
            out.append(s.substr(i, n));
            i += n;
        } else {
            out += kReplacement;
            i += malformedLength(s, i);
        }
    }
    return out;
}

std::string utf16ToUtf8(std::span<const std::uint8_t> b, bool bigEndian) {
    std::string out;
    out.reserve(b.size());
    auto unit = [&](std::size_t i) -> char16_t {
        return bigEndian ? char16_t(b[i] << 8 | b[i + 1]) : char16_t(b[i + 1] << 8 | b[i]);
    };
    const std::size_t n = b.size() / 2 * 2;
    for (std::size_t i = 0; i < n; i += 2) {
        const char16_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF && i + 2 < n) {
            const char16_t v = unit(i + 2);
            if (v >= 0xDC00 && v <= 0xDFFF) {
                appendUtf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(v) - 0xDC00));
                i += 2;
                continue;
            }
        }
        if (u >= 0xD800 && u <= 0xDFFF)
            out += kReplacement;  // unpaired surrogate
        else
            appendUtf8(out, u);
    }
    if (b.size() % 2) out += kReplacement;  // a lone byte at the end
    return out;
}

std::string decodeText(std::span<const std::uint8_t> b) {
    if (b.size() >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF)
        return sanitizeUtf8({reinterpret_cast<const char*>(b.data()) + 3, b.size() - 3});
    if (b.size() >= 2 && b[0] == 0xFF && b[1] == 0xFE) return utf16ToUtf8(b.subspan(2), false);
    if (b.size() >= 2 && b[0] == 0xFE && b[1] == 0xFF) return utf16ToUtf8(b.subspan(2), true);
    return sanitizeUtf8({reinterpret_cast<const char*>(b.data()), b.size()});
}

std::string decodeText(std::string_view s) {
    return decodeText({reinterpret_cast<const std::uint8_t*>(s.data()), s.size()});
}

#ifdef _WIN32
// Windows has no iconv: its own converter, code page 20936 (GB2312 itself; 936 is the larger
// GBK), one character at a time, so that a character it cannot take is replaced on its own.
// Where 20936 is not installed (Wine has none), 936 serves within GB2312's own range: both
// bytes from 0xA1, the first at most 0xF7, which is where GBK holds GB2312 unchanged.
constexpr UINT kGb2312CodePage = 20936;
constexpr UINT kGbkCodePage = 936;

UINT gbCodePage() {
    static const UINT page = IsValidCodePage(kGb2312CodePage) ? kGb2312CodePage : kGbkCodePage;
    return page;
}

bool inGb2312(unsigned char lead, unsigned char trail) {
    return lead >= 0xA1 && lead <= 0xF7 && trail >= 0xA1 && trail <= 0xFE;
}

std::string utf8ToGb2312(std::string_view utf8, std::string_view replacement) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const std::size_t n = sequenceLength(utf8, i);
        if (n == 0) {
            out += replacement;
            i += malformedLength(utf8, i);
            continue;
        }
        wchar_t wide[2];
        char bytes[8];
        BOOL usedDefault = FALSE;
        const int w =
            MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data() + i, int(n), wide, 2);
        const int k = w > 0 ? WideCharToMultiByte(gbCodePage(), WC_NO_BEST_FIT_CHARS, wide, w,
                                                  bytes, int(sizeof bytes), nullptr, &usedDefault)
                            : 0;
        const bool gb2312 = (k == 1 && static_cast<unsigned char>(bytes[0]) < 0x80) ||
                            (k == 2 && inGb2312(static_cast<unsigned char>(bytes[0]),
                                                static_cast<unsigned char>(bytes[1])));
        if (k > 0 && !usedDefault && gb2312)
            out.append(bytes, std::size_t(k));
        else
            out += replacement;
        i += n;
    }
    return out;
}

std::string gb2312ToUtf8(std::string_view gb) {
    std::string out;
    out.reserve(gb.size() * 3 / 2);
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(gb[k]); };
    for (std::size_t i = 0; i < gb.size();) {
        if (byte(i) < 0x80) {
            out += gb[i++];
            continue;
        }
        // A GB2312 character is one byte below 0x80 or two bytes from 0xA1; what fails is
        // dropped as one unit so the next character starts in step.
        const std::size_t n = byte(i) >= 0xA1 && i + 1 < gb.size() && byte(i + 1) >= 0xA1 ? 2 : 1;
        wchar_t wide[2];
        const int w =
            n == 2 && inGb2312(byte(i), byte(i + 1))
                ? MultiByteToWideChar(gbCodePage(), MB_ERR_INVALID_CHARS, gb.data() + i, 2, wide, 2)
                : 0;
        char bytes[8];
        const int k = w > 0 ? WideCharToMultiByte(CP_UTF8, 0, wide, w, bytes, int(sizeof bytes),
                                                  nullptr, nullptr)
                            : 0;
        if (k > 0)
            out.append(bytes, std::size_t(k));
        else
            out += kReplacement;
        i += n;
    }
    return out;
}

#else
std::string utf8ToGb2312(std::string_view utf8, std::string_view replacement) {
    Iconv cv("GB2312", "UTF-8");
    std::string out;
    out.reserve(utf8.size());
    const char* in = utf8.data();
    std::size_t left = utf8.size();
    while (!cv.convert(in, left, out)) {
        // Skip the one character (or malformed sequence) that GB2312 cannot take.
        const std::size_t at = static_cast<std::size_t>(in - utf8.data());
        std::size_t n = sequenceLength(utf8, at);
        if (n == 0) n = malformedLength(utf8, at);
        out += replacement;
        in += n;
        left -= n;
        cv.reset();
    }
    return out;
}

std::string gb2312ToUtf8(std::string_view gb) {
    Iconv cv("UTF-8", "GB2312");
    std::string out;
    out.reserve(gb.size() * 3 / 2);
    const char* in = gb.data();
    std::size_t left = gb.size();
    while (!cv.convert(in, left, out)) {
        // A GB2312 character is one byte below 0x80 or two bytes from 0xA1; drop what fails
        // as one unit so the next character starts in step.
        const auto c = static_cast<unsigned char>(*in);
        std::size_t n =
            (c >= 0xA1 && left >= 2 && static_cast<unsigned char>(in[1]) >= 0xA1) ? 2 : 1;
        out += kReplacement;
        in += n;
        left -= n;
        cv.reset();
    }
    return out;
}

#endif

}  // namespace engine
