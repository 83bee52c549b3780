#include "src/diag/record_line.h"

#include <cstdint>
#include <cstring>

namespace Ambrel {
namespace {

// Length of the well-formed UTF-8 sequence at s[i], or 0 when it is malformed (overlong forms,
// surrogates and code points above U+10FFFF included).
std::size_t utf8Sequence(std::string_view s, std::size_t i) {
    auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = b(i);
    std::size_t left = s.size() - i;
    auto cont = [&](std::size_t k) { return (b(k) & 0xC0) == 0x80; };
    if (c < 0x80) return 1;
    if (c >= 0xC2 && c <= 0xDF) return left >= 2 && cont(i + 1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (left < 3 || !cont(i + 1) || !cont(i + 2)) return 0;
        if (c == 0xE0 && b(i + 1) < 0xA0) return 0;   // overlong
        if (c == 0xED && b(i + 1) >= 0xA0) return 0;  // surrogate
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (left < 4 || !cont(i + 1) || !cont(i + 2) || !cont(i + 3)) return 0;
        if (c == 0xF0 && b(i + 1) < 0x90) return 0;   // overlong
        if (c == 0xF4 && b(i + 1) >= 0x90) return 0;  // above U+10FFFF
        return 4;
    }
    return 0;
}

}  // namespace

void appendUtf8(std::string& out, std::string_view text) {
    std::size_t i = 0;
    // Plain ASCII runs go through eight bytes at a time.
    while (i + 8 <= text.size()) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        if (word & 0x8080808080808080ull) break;
        i += 8;
    }
    std::size_t copied = 0;
    while (i < text.size()) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        std::size_t n = utf8Sequence(text, i);
        if (n > 0) {
            i += n;
            continue;
        }
        out.append(text.data() + copied, i - copied);
        out += "\xEF\xBF\xBD";
        ++i;
        // The continuation bytes of a broken sequence are replaced one by one as well.
        copied = i;
    }
    out.append(text.data() + copied, text.size() - copied);
}

void appendRecordLine(std::string& out, std::string_view name, std::string_view level,
                      LocalMillis time, std::string_view text) {
    out.reserve(out.size() + level.size() + name.size() + text.size() + kLogTimeLength + 8);
    out += '[';
    out += level;
    out += "][";
    char stamp[kLogTimeLength];
    formatLogTime(time, stamp);
    out.append(stamp, kLogTimeLength);
    out += "][";
    appendUtf8(out, name);
    out += "] ";
    appendUtf8(out, text);
}

std::optional<RecordLine> readRecordLine(std::string_view line) {
    // Levels and times hold no "]"; a caller's name holds no "] " either, so the first of each
    // ends its field, and a text that happens to hold brackets is left alone.
    if (!line.starts_with('[')) return std::nullopt;
    std::size_t levelEnd = line.find("][", 1);
    if (levelEnd == std::string_view::npos) return std::nullopt;
    std::size_t timeAt = levelEnd + 2;
    if (line.size() < timeAt + kLogTimeLength + 2 ||
        line.substr(timeAt + kLogTimeLength, 2) != "][")
        return std::nullopt;
    std::size_t nameAt = timeAt + kLogTimeLength + 2;
    std::size_t nameEnd = line.find("] ", nameAt);
    if (nameEnd == std::string_view::npos) return std::nullopt;
    return RecordLine{line.substr(1, levelEnd - 1), line.substr(timeAt, kLogTimeLength),
                      line.substr(nameAt, nameEnd - nameAt), line.substr(nameEnd + 2)};
}

}  // namespace Ambrel
