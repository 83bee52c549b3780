/*
 * Turns marked-up text into one attribute record per character, in three passes. The first scans
 * for "<" to ">" spans and lets parseTag decide which are well formed, collecting quad data on the
 * side. The second pairs closing tags with opening ones through a stack of tag indices. The third
 * walks the accepted tags in text order and writes style, size and colour for the stretches
 * between them. No character is removed, so an index into the output is also an index into the
 * text. The parsing helpers return false on bad input, which leaves it as literal text.
 */
#include "engine/text/rich_text.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "engine/core/hex_digit.h"
#include "engine/text/utf8.h"

namespace engine::text::detail {

namespace {

enum class TagKind : std::uint8_t { Bold, Italic, Size, Color, Quad };

struct Tag {
    std::size_t begin = 0, end = 0;  // characters [begin, end), "<" to ">"
    TagKind kind = TagKind::Bold;
    bool closing = false;
    // Set by the pairing pass. A tag left false is skipped when attributes are written, so its
    // characters stay visible in the style around them.
    bool accepted = false;
    float size = 0;
    Rgba8 color;
    std::uint16_t quad = 0;
};

bool startsWith(std::u32string_view s, std::u32string_view prefix) {
    // substr clamps its length, so a shorter `s` compares unequal instead of being read past its
    // end.
    return s.substr(0, prefix.size()) == prefix;
}

std::u32string_view unquote(std::u32string_view v) {
    // The size check keeps a lone quote from counting as both the opening and the closing one.
    if (v.size() >= 2 && (v.front() == U'"' || v.front() == U'\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

// A plain decimal number, "12", "0.5", ".5"; with `percent` a trailing "%" is allowed and set.
bool parseNumber(std::u32string_view v, float& out, bool* percent) {
    if (percent) {
        *percent = !v.empty() && v.back() == U'%';
        if (*percent) v.remove_suffix(1);
    }
    // The length cap bounds the value: twelve digits still fit a double exactly.
    if (v.empty() || v.size() > 12) return false;
    // `scale` is 0 until the dot, then the weight of the last digit read: ".25" sets it to 1, adds
    // 2 * 0.1, then 5 * 0.01. A second dot finds it nonzero and fails like any stray character.
    double value = 0, scale = 0;
    bool digits = false;
    for (char32_t c : v) {
        if (c == U'.' && scale == 0) {
            scale = 1;
        } else if (c >= U'0' && c <= U'9') {
            digits = true;
            if (scale == 0) {
                value = value * 10 + double(c - U'0');
            } else {
                scale /= 10;
                value += double(c - U'0') * scale;
            }
        } else {
            return false;
        }
    }
    // Rejects "." and "5."; `out` is written only past this point.
    if (!digits || v.back() == U'.') return false;
    out = float(value);
    return true;
}

struct NamedColor {
    std::u32string_view name;
    std::uint32_t rgb;
};
// Packed as 0xRRGGBB. Names must be lower case here, since parseColor lowers its input before
// comparing.
constexpr NamedColor kNamedColors[] = {
    {U"aqua", 0x00ffff},    {U"black", 0x000000},     {U"blue", 0x0000ff},
    {U"brown", 0xa52a2a},   {U"cyan", 0x00ffff},      {U"darkblue", 0x00008b},
    {U"fuchsia", 0xff00ff}, {U"green", 0x008000},     {U"grey", 0x808080},
    {U"gray", 0x808080},    {U"lightblue", 0xadd8e6}, {U"lime", 0x00ff00},
    {U"magenta", 0xff00ff}, {U"maroon", 0x800000},    {U"navy", 0x000080},
    {U"olive", 0x808000},   {U"orange", 0xffa500},    {U"purple", 0x800080},
    {U"red", 0xff0000},     {U"silver", 0xc0c0c0},    {U"teal", 0x008080},
    {U"white", 0xffffff},   {U"yellow", 0xffff00},
};

bool isKeyChar(char32_t c) {
    return c >= U'a' && c <= U'z';
}
bool isBlank(char32_t c) {
    return c == U' ' || c == U'\t';
}

// "<quad" attributes: ` key=value` pairs, then "/".
bool parseQuad(std::u32string_view body, QuadBox& q) {
    if (body.empty() || body.back() != U'/') return false;
    body.remove_suffix(1);
    // "<quad/>" fails here for want of a blank, while "<quad />" passes and takes both defaults.
    if (body.empty() || !isBlank(body.front())) return false;
    bool sizeSeen = false, widthSeen = false;
    std::size_t i = 0;
    while (true) {
        while (i < body.size() && isBlank(body[i])) ++i;
        if (i == body.size()) break;
        std::size_t k = i;
        while (i < body.size() && isKeyChar(body[i])) ++i;
        // The equals sign must touch the key, so "size = 2" fails the whole tag.
        if (i == k || i == body.size() || body[i] != U'=') return false;
        auto key = body.substr(k, i - k);
        ++i;
        std::size_t v = i;
        if (v < body.size() && (body[v] == U'"' || body[v] == U'\'')) {
            auto close = body.find(body[v], v + 1);
            if (close == std::u32string_view::npos) return false;
            i = close + 1;
        } else {
            // Up to the blank that starts the next `key=`, or the end.
            while (i < body.size()) {
                if (isBlank(body[i])) {
                    std::size_t j = i;
                    while (j < body.size() && isBlank(body[j])) ++j;
                    std::size_t kk = j;
                    while (j < body.size() && isKeyChar(body[j])) ++j;
                    // In "name=big smile size=2" the blank before "smile" is kept, as no equals
                    // sign follows that word; the blank before "size" ends the value, giving "big
                    // smile".
                    if (j > kk && j < body.size() && body[j] == U'=') break;
                    if (j == body.size() && kk == body.size()) break;  // trailing blanks
                }
                ++i;
            }
        }
        auto value = unquote(body.substr(v, i - v));
        if (key == U"name") {
            q.name.clear();
            for (char32_t c : value) utf8::append(q.name, c);
        } else if (key == U"size") {
            bool pct = false;
            if (!parseNumber(value, q.size, &pct)) return false;
            q.relative = pct;
            // "150%" becomes the factor 1.5.
            if (pct) q.size /= 100;
            sizeSeen = true;
        } else if (key == U"width") {
            bool pct = false;
            if (!parseNumber(value, q.width, &pct)) return false;
            if (pct) q.width /= 100;
            widthSeen = true;
        }
        // Other attributes are tolerated and mean nothing here.
    }
    // With neither attribute the box is a square as large as the current size.
    if (!sizeSeen) q.size = 1, q.relative = true;
    if (!widthSeen) q.width = 1;
    return true;
}

bool parseTag(std::u32string_view body, Tag& t, std::vector<QuadBox>& quads) {
    if (body == U"b" || body == U"i") {
        t.kind = body == U"b" ? TagKind::Bold : TagKind::Italic;
        return true;
    }
    if (body == U"/b" || body == U"/i" || body == U"/size" || body == U"/color") {
        t.closing = true;
        t.kind = body == U"/b"      ? TagKind::Bold
                 : body == U"/i"    ? TagKind::Italic
                 : body == U"/size" ? TagKind::Size
                                    : TagKind::Color;
        return true;
    }
    if (startsWith(body, U"size=")) {
        t.kind = TagKind::Size;
        // With no percent pointer "%" is a stray character, so "<size=50%>" stays text. Refusing 0
        // keeps that value free to mean the settings' size in CharAttr.
        return parseNumber(unquote(body.substr(5)), t.size, nullptr) && t.size > 0;
    }
    if (startsWith(body, U"color=")) {
        t.kind = TagKind::Color;
        return parseColor(unquote(body.substr(6)), t.color);
    }
    if (startsWith(body, U"quad")) {
        QuadBox q;
        // The index has to fit 16 bits, so once the list holds 65535 quads further ones stay text.
        // A quad is stored only after it parses, so failed tags leave no entry behind.
        if (quads.size() >= 0xFFFF || !parseQuad(body.substr(4), q)) return false;
        t.kind = TagKind::Quad;
        t.quad = std::uint16_t(quads.size());
        quads.push_back(std::move(q));
        return true;
    }
    return false;
}

}  // namespace

bool parseColor(std::u32string_view v, Rgba8& out) {
    if (!v.empty() && v.front() == U'#') {
        // Only these two lengths leave full digit pairs after "#", which keeps v[i + 1] in range
        // below.
        if (v.size() != 7 && v.size() != 9) return false;
        // Alpha starts opaque and only the nine-character form overwrites it: "#ff800080" gives
        // 255, 128, 0, 128.
        std::uint8_t ch[4] = {0, 0, 0, 255};
        for (std::size_t i = 1, k = 0; i < v.size(); i += 2, ++k) {
            int hi = hexDigit(v[i]), lo = hexDigit(v[i + 1]);
            if (hi < 0 || lo < 0) return false;
            ch[k] = std::uint8_t(hi * 16 + lo);
        }
        out = {ch[0], ch[1], ch[2], ch[3]};
        return true;
    }
    std::u32string lower(v);
    for (auto& c : lower)
        if (c >= U'A' && c <= U'Z') c += 32;
    for (const auto& n : kNamedColors)
        if (n.name == lower) {
            out = {std::uint8_t(n.rgb >> 16), std::uint8_t(n.rgb >> 8), std::uint8_t(n.rgb), 255};
            return true;
        }
    return false;
}

void parseRichText(const std::vector<char32_t>& text, FontStyle baseStyle, Rgba8 baseColor,
                   std::vector<CharAttr>& out, std::vector<QuadBox>& quads) {
    const std::size_t n = text.size();
    CharAttr base;
    base.style = baseStyle;
    base.color = baseColor;
    out.assign(n, base);
    quads.clear();

    // Tags: a "<" up to the next ">", with no "<" or line break between.
    std::vector<Tag> tags;
    for (std::size_t i = 0; i < n; ++i) {
        if (text[i] != U'<') continue;
        std::size_t j = i + 1;
        while (j < n && text[j] != U'>' && text[j] != U'<' && text[j] != U'\n') ++j;
        // The scan may have stopped at another "<". Advancing by just one character lets that one
        // start a tag of its own, as in "a < b <i>".
        if (j >= n || text[j] != U'>') continue;
        Tag t;
        t.begin = i;
        t.end = j + 1;
        if (parseTag(std::u32string_view(text.data() + i + 1, j - i - 1), t, quads)) {
            tags.push_back(t);
            i = j;
        }
    }
    if (tags.empty()) return;

    // Pairing: a closing tag closes the innermost open one of its kind or stays text.
    std::vector<std::size_t> open;
    // In "<b><i>x</b></i>" the "</b>" meets an open "<i>" and stays text, "</i>" then closes the
    // "<i>", and "<b>" is never accepted.
    for (std::size_t k = 0; k < tags.size(); ++k) {
        Tag& t = tags[k];
        if (t.kind == TagKind::Quad) {
            t.accepted = true;
        } else if (!t.closing) {
            open.push_back(k);
        } else if (!open.empty() && tags[open.back()].kind == t.kind) {
            t.accepted = tags[open.back()].accepted = true;
            open.pop_back();
        }
    }

    // Bold and italic only need a nesting depth, so an inner "</b>" does not end an outer "<b>".
    // Size and colour need stacks, because closing one brings back the value outside it.
    int bold = 0, italic = 0;
    std::vector<float> sizes;
    std::vector<Rgba8> colors;
    auto current = [&](CharAttr& a) {
        // Relies on the FontStyle values being bits: an Italic base inside "<b>" gives 2 | 1 = 3,
        // BoldItalic. Tags can add to the base style but not remove it.
        int s = int(baseStyle) | (bold > 0 ? 1 : 0) | (italic > 0 ? 2 : 0);
        a.style = FontStyle(s);
        a.size = sizes.empty() ? 0 : sizes.back();
        a.color = colors.empty() ? baseColor : colors.back();
    };
    std::size_t pos = 0;
    CharAttr now = base;
    for (const Tag& t : tags) {
        if (!t.accepted) continue;
        for (; pos < t.begin; ++pos) out[pos] = now;
        // A closing tag ends its effect before its own characters are written, and an opening tag
        // starts its effect after them, so the markup of both carries the surrounding attributes.
        // Accepted tags nest, so pop_back removes the value its own opening tag pushed.
        if (t.closing) {
            if (t.kind == TagKind::Bold) --bold;
            if (t.kind == TagKind::Italic) --italic;
            if (t.kind == TagKind::Size) sizes.pop_back();
            if (t.kind == TagKind::Color) colors.pop_back();
            current(now);
        }
        for (; pos < t.end; ++pos) {
            out[pos] = now;
            out[pos].kind = CharKind::Markup;
        }
        if (t.kind == TagKind::Quad) {
            // The "<" alone stands for the box and the rest of the tag stays Markup. It keeps the
            // current size, which a relative quad's factor refers to.
            out[t.begin].kind = CharKind::QuadBox;
            out[t.begin].quad = t.quad;
        } else if (!t.closing) {
            if (t.kind == TagKind::Bold) ++bold;
            if (t.kind == TagKind::Italic) ++italic;
            if (t.kind == TagKind::Size) sizes.push_back(t.size);
            if (t.kind == TagKind::Color) colors.push_back(t.color);
            current(now);
        }
    }
    for (; pos < n; ++pos) out[pos] = now;
}

}  // namespace engine::text::detail
