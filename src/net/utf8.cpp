#include "src/net/utf8.h"

#include <cstring>

namespace Korvane::socket::utf8 {
namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";

// Length of the well-formed sequence starting at s[i], or 0 when it is ill-formed; in that case
// `bad` receives how many bytes make up the maximal ill-formed subpart (at least 1).
std::size_t sequence(const unsigned char* s, std::size_t n, std::size_t i, std::size_t& bad) {
    unsigned char c = s[i];
    std::size_t need;
    unsigned char lo = 0x80, hi = 0xBF;
    if (c < 0x80) return 1;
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
        bad = 1;
        return 0;
    }
    std::size_t k = 1;
    for (; k <= need; ++k) {
        if (i + k >= n) break;
        unsigned char b = s[i + k];
        if (b < lo || b > hi) break;
        lo = 0x80;
        hi = 0xBF;
    }
    if (k > need) return need + 1;
    bad = k;
    return 0;
}

}  // namespace

bool valid(std::string_view bytes) {
    auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t n = bytes.size(), i = 0;
    while (i < n) {
        // Eight ASCII bytes at a time: the common case of short protocol texts.
        while (i + 8 <= n) {
            std::uint64_t w;
            std::memcpy(&w, s + i, 8);
            if (w & 0x8080808080808080ull) break;
            i += 8;
        }
        if (i >= n) break;
        std::size_t bad = 0;
        std::size_t len = sequence(s, n, i, bad);
        if (len == 0) return false;
        i += len;
    }
    return true;
}

std::string sanitize(std::string_view bytes) {
    auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t n = bytes.size(), i = 0;
    std::string out;
    out.reserve(n + 8);
    while (i < n) {
        std::size_t bad = 0;
        std::size_t len = sequence(s, n, i, bad);
        if (len) {
            out.append(bytes.data() + i, len);
            i += len;
        } else {
            out.append(kReplacement, 3);
            i += bad;
        }
    }
    return out;
}

}  // namespace Korvane::socket::utf8
