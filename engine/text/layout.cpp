#include "engine/text/layout.h"

#include <algorithm>
#include <cmath>

#include "engine/text/char_class.h"
#include "engine/text/font.h"
#include "engine/text/utf8.h"

namespace engine::text::detail {

namespace {

constexpr float kEpsilon = 0.01f;

// std::round is a library call on the baseline x86-64 target; this is on every glyph's path.
// From 2^23 up every float is whole already (and a huge area must not overflow the integer).
inline float roundHalfAway(float x) {
    if (!(std::fabs(x) < 8388608.f)) return x;
    return float(std::int32_t(x + (x >= 0 ? 0.5f : -0.5f)));
}

int clampPixels(float px) {
    return std::clamp(int(roundHalfAway(px)), kMinPixelSize, kMaxPixelSize);
}

// Classes of the characters, for line breaking.
constexpr std::uint8_t kSpace = 1, kIdeograph = 2, kMarkup = 4, kNewline = 8;

// Whether a line may end between two characters that carry glyphs (markup between them aside):
// after spaces, and on either side of an ideograph. Inline boxes count as ideographs.
inline bool canBreakBetween(std::uint8_t before, std::uint8_t after) {
    return ((before & kSpace) && !(after & kSpace)) || ((before | after) & kIdeograph);
}

inline Vertex* zeroQuad(Vertex* v, float x, float y, Rgba8 color, float u, float vv) {
    for (int k = 0; k < 4; ++k) v[k] = {x, y, 0, color, u, vv};
    return v + 4;
}

}  // namespace

void Layout::prepare(std::string_view text, const TextSettings& s) {
    s_ = s;
    font_ = s.font.get();
    text_.clear();
    utf8::decode(text, text_);
    base_ = CharAttr{};
    base_.style = s.style;
    base_.color = s.color;
    rich_ = s.richText && text.find('<') != std::string_view::npos;
    if (rich_) parseRichText(text_, s.style, s.color, attrs_, quads_);
}

std::uint8_t Layout::slotOfNew(const Glyph& g) {
    lastFace_ = g.face, lastPx_ = g.pixelSize;
    for (std::size_t k = 0; k < slots_.size(); ++k)
        if (slots_[k].face == g.face && slots_[k].pixelSize == g.pixelSize)
            return lastSlot_ = std::uint8_t(k);
    if (slots_.size() == kMaxSlots) return lastSlot_ = std::uint8_t(kMaxSlots - 1);  // plenty
    slots_.push_back({g.face, g.pixelSize, g.ascent, g.descent, g.lineHeight});
    return lastSlot_ = std::uint8_t(slots_.size() - 1);
}

// Glyphs, advances, kerning, faces and break classes of every character. Plain text (no markup
// in it) takes its own instance, with no per-character attributes to read.
template <bool Rich>
void Layout::measureGlyphs() {
    const std::size_t n = text_.size();
    Font& font = *font_;
    const std::uint64_t placed = font.placedEpoch();
    std::uint32_t prev = kNone;
    bool prevKerns = false;
    for (std::size_t i = 0; i < n; ++i) {
        const char32_t c = text_[i];
        const CharAttr& a = Rich ? attrs_[i] : base_;
        int px = pixelSize_;
        if constexpr (Rich) {
            if (a.kind == CharKind::Markup) {
                class_[i] = kMarkup;
                continue;
            }
            if (a.size > 0) px = clampPixels(a.size * s_.scaleFactor);
            if (a.kind == CharKind::QuadBox) {
                const QuadBox& q = quads_[a.quad];
                float h = q.relative ? q.size * float(px) : q.size * s_.scaleFactor;
                boxHeight_[i] = h;
                advance_[i] = h * q.width;
                class_[i] = kIdeograph;  // a box breaks like an ideograph
                prev = kNone;
                prevKerns = false;
                continue;
            }
        }
        if (c < 0x80) {
            class_[i] = c == U' ' || c == U'\t' ? kSpace : c == U'\n' ? kNewline : 0;
        } else {
            class_[i] = isBreakingSpace(c) ? kSpace : isIdeographic(c) ? kIdeograph : 0;
        }
        if (c < 0x20) {
            // Control characters draw nothing; a line break and a tab take the line metrics
            // of a space, a tab four spaces' room.
            if (c == U'\n' || c == U'\t') {
                const Glyph& g = font.record(font.glyph(U' ', a.style, px));
                metricSlot_[i] = slotOf(g);
                if (c == U'\t') advance_[i] = 4 * g.advance;
            }
            prev = kNone;
            prevKerns = false;
            continue;
        }
        const std::uint32_t id = font.glyph(c, a.style, px);
        const Glyph& g = font.record(id);
        glyph_[i] = id;
        advance_[i] = g.advance;
        metricSlot_[i] = slotOf(g);
        if (prevKerns && g.kerns) kern_[i] = font.kerning(prev, id);
        needPlace_ |= g.placedEpoch != placed;
        prev = id;
        prevKerns = g.kerns;
    }
}

Measure Layout::measure(int pixelSize, float wrapWidth) {
    pixelSize_ = std::clamp(pixelSize, kMinPixelSize, kMaxPixelSize);
    const std::size_t n = text_.size();
    glyph_.assign(n, kNone);
    advance_.assign(n, 0.f);
    kern_.assign(n, 0.f);
    if (rich_) boxHeight_.assign(n, 0.f);

    metricSlot_.assign(n, kNoSlot);
    class_.resize(n);
    slots_.clear();
    lastFace_ = lastPx_ = -1;
    lastSlot_ = kNoSlot;
    needPlace_ = false;
    if (rich_)
        measureGlyphs<true>();
    else
        measureGlyphs<false>();

    // Greedy line breaking. A break before a character moves the markup right before it along
    // to the next line, so opening tags stay with the text they open; the characters after the
    // break are measured again on the new line. What a line would be if it ended at the last
    // break opportunity (its width, its faces, its tallest inline box) is kept as it goes.
    lines_.clear();
    Measure m;
    const bool wrap = wrapWidth > 0;
    const float limit = wrapWidth + kEpsilon;
    std::size_t lineStart = 0, breakAt = 0, prevReal = n, markupRun = n;
    float x = 0, right = 0, rightAtBreak = 0, box = 0, boxAtBreak = 0;
    std::uint64_t faces = 0, facesAtBreak = 0;
    auto newLine = [&](std::size_t start) {
        lineStart = start;
        breakAt = start;
        prevReal = markupRun = n;
        x = right = rightAtBreak = box = boxAtBreak = 0;
        faces = facesAtBreak = 0;
    };
    const std::uint8_t* cls = class_.data();
    const std::uint8_t* slot = metricSlot_.data();
    for (std::size_t i = 0; i < n;) {
        const std::uint8_t k = cls[i];
        if (k & kMarkup) {
            if (markupRun == n) markupRun = i;
            ++i;
            continue;
        }
        if (k & kNewline) {
            if (slot[i] != kNoSlot) faces |= std::uint64_t(1) << slot[i];
            endLine(lineStart, i + 1, right, faces, box);
            newLine(i + 1);
            ++i;
            continue;
        }
        const float step = (prevReal == n ? 0.f : kern_[i]) + advance_[i];
        if (wrap) {
            const std::size_t runStart = markupRun == n ? i : markupRun;
            if (prevReal != n && canBreakBetween(cls[prevReal], k)) {
                breakAt = runStart;
                rightAtBreak = right;
                facesAtBreak = faces;
                boxAtBreak = box;
            }
            if (!(k & kSpace) && x > 0 && x + step > limit) {
                const bool inWord = breakAt <= lineStart;
                const std::size_t next = inWord ? runStart : breakAt;
                m.brokeWord = m.brokeWord || inWord;
                if (inWord)
                    endLine(lineStart, next, right, faces, box);
                else
                    endLine(lineStart, next, rightAtBreak, facesAtBreak, boxAtBreak);
                newLine(next);
                i = next;
                continue;
            }
        }
        x += step;
        if (!(k & kSpace)) right = x;
        if (slot[i] != kNoSlot) {
            faces |= std::uint64_t(1) << slot[i];
        } else if (rich_ && attrs_[i].kind == CharKind::QuadBox) {
            box = std::max(box, boxHeight_[i]);
        }
        prevReal = i;
        markupRun = n;
        ++i;
    }
    if (lineStart < n || (n > 0 && text_[n - 1] == U'\n')) endLine(lineStart, n, right, faces, box);

    for (const Line& l : lines_) {
        m.width = std::max(m.width, l.width);
        m.height += l.pitch;
    }
    return m;
}

void Layout::endLine(std::size_t start, std::size_t end, float width, std::uint64_t faces,
                     float box) {
    Line l;
    l.start = start;
    l.end = end;
    l.width = width;
    float ascent = box, descent = 0, height = 0;
    bool any = faces != 0 || box > 0;
    for (std::size_t k = 0; faces; ++k, faces >>= 1) {
        if (!(faces & 1)) continue;
        ascent = std::max(ascent, slots_[k].ascent);
        descent = std::max(descent, slots_[k].descent);
        height = std::max(height, slots_[k].lineHeight);
    }
    if (!any) {
        // A line of markup alone, or the empty line after a final line break: the height of
        // the style and size its place has.
        const CharAttr& a = start < text_.size() ? attr(start) : base_;
        const int px = a.size > 0 ? clampPixels(a.size * s_.scaleFactor) : pixelSize_;
        const Glyph& g = font_->lineMetrics(a.style, px);
        ascent = g.ascent, descent = g.descent, height = g.lineHeight;
    }
    l.ascent = ascent;
    l.height = std::max(height, ascent + descent);
    l.pitch = l.height * s_.lineSpacing;
    lines_.push_back(l);
}

void Layout::emit(std::vector<Vertex>& verts, std::vector<TextLine>& lines,
                  std::vector<TextCharacter>& chars) {
    lines.clear();
    const float W = s_.area.x * s_.scaleFactor;
    const float H = s_.area.y * s_.scaleFactor;
    const float ox = -s_.pivot.x * W, oy = (1 - s_.pivot.y) * H;

    // The lines that fit.
    std::size_t shown = lines_.size();
    float block = 0;
    for (std::size_t k = 0; k < lines_.size(); ++k) {
        if (s_.verticalOverflow == VerticalOverflow::Truncate &&
            block + lines_[k].pitch > H + kEpsilon) {
            shown = k;
            break;
        }
        block += lines_[k].pitch;
    }
    const std::size_t end = shown == 0 ? 0 : lines_[shown - 1].end;
    if (shown == 0 || (end == 0 && text_.empty())) {
        verts.clear();
        chars.clear();
        return;
    }

    // Every glyph drawn needs its place in the atlas before any texture coordinate is read.
    Font& font = *font_;
    if (needPlace_) {
        toPlace_.clear();
        for (std::size_t i = 0; i < end; ++i)
            if (glyph_[i] != kNone) toPlace_.push_back(glyph_[i]);
        font.place(toPlace_);
        needPlace_ = false;
    }
    const GlyphAtlas& atlas = font.atlas();
    const float blankU = 0.5f / float(atlas.width()), blankV = 0.5f / float(atlas.height());

    const int anchor = int(s_.alignment);
    const int column = anchor % 3, row = anchor / 3;
    float voff = 0;
    if (row == 1) voff = std::floor((H - block) / 2);
    if (row == 2) voff = roundHalfAway(H - block);

    // Every element is written below: resizing a kept buffer to its old size costs nothing.
    verts.resize(4 * (end + 1));
    chars.resize(end);
    Vertex* v = verts.data();
    float acc = 0, pen = 0, baseline = 0;
    for (std::size_t k = 0; k < shown; ++k) {
        const Line& l = lines_[k];
        float xoff = 0;
        if (column == 1) xoff = std::floor((W - l.width) / 2);
        if (column == 2) xoff = roundHalfAway(W - l.width);
        const float top = oy - voff - acc;
        baseline = oy - roundHalfAway(voff + acc + l.ascent);
        lines.push_back({int(l.start), l.pitch, top});
        acc += l.pitch;
        pen = ox + xoff;
        if (rich_)
            v = emitLine<true>(l, v, chars.data(), pen, baseline, blankU, blankV);
        else
            v = emitLine<false>(l, v, chars.data(), pen, baseline, blankU, blankV);
    }
    // The trailing quad: where the pen stopped.
    zeroQuad(v, pen, baseline, end > 0 ? attr(end - 1).color : s_.color, blankU, blankV);
}

// One line's quads; `pen` comes in at the line's start and goes out where it stopped.
template <bool Rich>
Vertex* Layout::emitLine(const Line& l, Vertex* v, TextCharacter* chars, float& pen, float baseline,
                         float blankU, float blankV) {
    Font& font = *font_;
    bool first = true;
    for (std::size_t i = l.start; i < l.end; ++i) {
        const CharAttr& a = Rich ? attrs_[i] : base_;
        if constexpr (Rich) {
            if (a.kind == CharKind::Markup) {
                chars[i] = {{pen, baseline}, 0};
                v = zeroQuad(v, pen, baseline, a.color, blankU, blankV);
                continue;
            }
        }
        if (!first) pen += kern_[i];
        first = false;
        chars[i] = {{pen, baseline}, advance_[i]};
        if (Rich && a.kind == CharKind::QuadBox) {
            // The inline box: its own size, on the baseline, drawing nothing itself.
            const float x1 = pen + advance_[i], y1 = baseline + boxHeight_[i];
            v[0] = {pen, y1, 0, a.color, blankU, blankV};
            v[1] = {x1, y1, 0, a.color, blankU, blankV};
            v[2] = {x1, baseline, 0, a.color, blankU, blankV};
            v[3] = {pen, baseline, 0, a.color, blankU, blankV};
            v += 4;
        } else if (glyph_[i] == kNone) {
            v = zeroQuad(v, pen, baseline, a.color, blankU, blankV);
        } else {
            const Glyph& g = font.quad(glyph_[i]);
            if (g.qw == 0) {
                v = zeroQuad(v, pen, baseline, a.color, blankU, blankV);
            } else {
                const float x0 = roundHalfAway(pen) + g.qx, y0 = baseline + g.qy;
                const float x1 = x0 + g.qw, y1 = y0 - g.qh;
                v[0] = {x0, y0, 0, a.color, g.u0, g.v0};
                v[1] = {x1, y0, 0, a.color, g.u1, g.v0};
                v[2] = {x1, y1, 0, a.color, g.u1, g.v1};
                v[3] = {x0, y1, 0, a.color, g.u0, g.v1};
                v += 4;
            }
        }
        pen += advance_[i];
    }
    return v;
}

}  // namespace engine::text::detail
