#include "engine/io/encoding.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <iconv.h>
#endif

#include <cerrno>
#include <stdexcept>

#include "engine/core/utf8.h"

namespace engine {
namespace {

constexpr std::string_view kReplacement = utf8::kReplacementBytes;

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

std::string utf16ToUtf8(std::span<const std::uint8_t> b, bool bigEndian) {
    std::u16string units(b.size() / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i)
        units[i] = bigEndian ? char16_t(b[2 * i] << 8 | b[2 * i + 1])
                             : char16_t(b[2 * i + 1] << 8 | b[2 * i]);
    std::string out = utf8::fromUtf16(units);
    if (b.size() % 2) out += kReplacement;  // a lone byte at the end
    return out;
}

std::string decodeText(std::span<const std::uint8_t> b) {
    if (b.size() >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF)
        return utf8::sanitize({reinterpret_cast<const char*>(b.data()) + 3, b.size() - 3});
    if (b.size() >= 2 && b[0] == 0xFF && b[1] == 0xFE) return utf16ToUtf8(b.subspan(2), false);
    if (b.size() >= 2 && b[0] == 0xFE && b[1] == 0xFF) return utf16ToUtf8(b.subspan(2), true);
    return utf8::sanitize({reinterpret_cast<const char*>(b.data()), b.size()});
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

std::string utf8ToGb2312(std::string_view text, std::string_view replacement) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const utf8::Sequence seq = utf8::sequenceAt(text, i);
        const std::size_t n = seq.length;
        if (!seq.wellFormed) {
            out += replacement;
            i += n;
            continue;
        }
        wchar_t wide[2];
        char bytes[8];
        BOOL usedDefault = FALSE;
        const int w =
            MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data() + i, int(n), wide, 2);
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
std::string utf8ToGb2312(std::string_view text, std::string_view replacement) {
    Iconv cv("GB2312", "UTF-8");
    std::string out;
    out.reserve(text.size());
    const char* in = text.data();
    std::size_t left = text.size();
    while (!cv.convert(in, left, out)) {
        // Skip the one character (or malformed sequence) that GB2312 cannot take.
        const std::size_t at = static_cast<std::size_t>(in - text.data());
        const std::size_t n = utf8::sequenceAt(text, at).length;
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
