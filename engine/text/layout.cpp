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
inline float roundHalfAway(float x) {
    return float(std::int64_t(x + (x >= 0 ? 0.5f : -0.5f)));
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

}  // namespace

void Layout::prepare(std::string_view text, const GenerationSettings& s) {
    s_ = s;
    font_ = s.font.get();
    text_.clear();
    utf8::decode(text, text_);
    base_ = CharAttr{};
    base_.style = s.fontStyle;
    base_.color = s.color;
    rich_ = s.richText && text.find('<') != std::string_view::npos;
    if (rich_) parseRichText(text_, s.fontStyle, s.color, attrs_, quads_);
    class_.resize(text_.size());
    for (std::size_t i = 0; i < text_.size(); ++i) {
        const char32_t c = text_[i];
        std::uint8_t k = 0;
        if (c < 0x80) {
            k = c == U' ' || c == U'\t' ? kSpace : c == U'\n' ? kNewline : 0;
        } else {
            k = isBreakingSpace(c) ? kSpace : isIdeographic(c) ? kIdeograph : 0;
        }
        if (rich_ && attrs_[i].kind == CharKind::Markup) k = kMarkup;
        if (rich_ && attrs_[i].kind == CharKind::QuadBox) k = kIdeograph;
        class_[i] = k;
    }
}

Measure Layout::measure(int pixelSize, float wrapWidth) {
    pixelSize_ = std::clamp(pixelSize, kMinPixelSize, kMaxPixelSize);
    const std::size_t n = text_.size();
    glyph_.assign(n, kNone);
    advance_.assign(n, 0.f);
    kern_.assign(n, 0.f);
    if (rich_) boxHeight_.assign(n, 0.f);
    Font& font = *font_;

    metricSlot_.assign(n, kNoSlot);
    slots_.clear();
    needPlace_ = false;
    const std::uint64_t epoch = font.atlas().epoch();
    int lastFace = -1, lastPx = -1;
    std::uint8_t lastSlot = kNoSlot;
    auto slotOf = [&](const Glyph& g) {
        if (g.face == lastFace && g.pixelSize == lastPx) return lastSlot;
        lastFace = g.face, lastPx = g.pixelSize;
        for (std::size_t k = 0; k < slots_.size(); ++k)
            if (slots_[k].face == g.face && slots_[k].pixelSize == g.pixelSize)
                return lastSlot = std::uint8_t(k);
        if (slots_.size() == kNoSlot) return lastSlot = std::uint8_t(kNoSlot - 1);  // plenty
        slots_.push_back({g.face, g.pixelSize, g.ascent, g.descent, g.lineHeight});
        return lastSlot = std::uint8_t(slots_.size() - 1);
    };

    std::uint32_t prev = kNone;
    bool prevKerns = false;
    for (std::size_t i = 0; i < n; ++i) {
        const CharAttr& a = attr(i);
        if (a.kind == CharKind::Markup) continue;
        const int px = a.size > 0 ? clampPixels(a.size * s_.scaleFactor) : pixelSize_;
        if (a.kind == CharKind::QuadBox) {
            const QuadBox& q = quads_[a.quad];
            float h = q.relative ? q.size * float(px) : q.size * s_.scaleFactor;
            boxHeight_[i] = h;
            advance_[i] = h * q.width;
            prev = kNone;
            prevKerns = false;
            continue;
        }
        const char32_t c = text_[i];
        if (c < 0x20) {
            // Control characters draw nothing; a line break and a tab take the line metrics
            // of a space, a tab four spaces' room.
            if (c == U'\n' || c == U'\t') {
                const std::uint32_t sp = font.glyph(U' ', a.style, px);
                const Glyph& g = font.record(sp);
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
        needPlace_ = needPlace_ || !g.placed || g.epoch != epoch;
        prev = id;
        prevKerns = g.kerns;
    }

    // Greedy line breaking. A break before a character moves the markup right before it along
    // to the next line, so opening tags stay with the text they open; the characters after the
    // break are measured again on the new line.
    lines_.clear();
    Measure m;
    const bool wrap = wrapWidth > 0;
    const float limit = wrapWidth + kEpsilon;
    std::size_t lineStart = 0, breakAt = 0, prevReal = n, markupRun = n;
    float x = 0, right = 0, rightAtBreak = 0;
    auto newLine = [&](std::size_t start) {
        lineStart = start;
        breakAt = start;
        prevReal = markupRun = n;
        x = right = rightAtBreak = 0;
    };
    const std::uint8_t* cls = class_.data();
    for (std::size_t i = 0; i < n;) {
        const std::uint8_t k = cls[i];
        if (k & kMarkup) {
            if (markupRun == n) markupRun = i;
            ++i;
            continue;
        }
        if (k & kNewline) {
            endLine(lineStart, i + 1, right);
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
            }
            if (!(k & kSpace) && x > 0 && x + step > limit) {
                const bool inWord = breakAt <= lineStart;
                const std::size_t next = inWord ? runStart : breakAt;
                m.brokeWord = m.brokeWord || inWord;
                endLine(lineStart, next, inWord ? right : rightAtBreak);
                newLine(next);
                i = next;
                continue;
            }
        }
        x += step;
        if (!(k & kSpace)) right = x;
        prevReal = i;
        markupRun = n;
        ++i;
    }
    if (lineStart < n || (n > 0 && text_[n - 1] == U'\n')) endLine(lineStart, n, right);

    for (const Line& l : lines_) {
        m.width = std::max(m.width, l.width);
        m.height += l.pitch;
    }
    return m;
}

void Layout::endLine(std::size_t start, std::size_t end, float width) {
    Line l;
    l.start = start;
    l.end = end;
    l.width = width;
    float ascent = 0, descent = 0, height = 0;
    bool any = false;
    for (std::size_t i = start; i < end; ++i) {
        if (metricSlot_[i] != kNoSlot) {
            const Slot& m = slots_[metricSlot_[i]];
            ascent = std::max(ascent, m.ascent);
            descent = std::max(descent, m.descent);
            height = std::max(height, m.lineHeight);
            any = true;
        } else if (rich_ && attrs_[i].kind == CharKind::QuadBox) {
            ascent = std::max(ascent, boxHeight_[i]);
            any = true;
        }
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

void Layout::emit(std::vector<Vertex>& verts, std::vector<LineInfo>& lines,
                  std::vector<CharInfo>& chars) {
    lines.clear();
    const float W = s_.generationExtents.x * s_.scaleFactor;
    const float H = s_.generationExtents.y * s_.scaleFactor;
    const float ox = -s_.pivot.x * W, oy = (1 - s_.pivot.y) * H;

    // The lines that fit.
    std::size_t shown = lines_.size();
    float block = 0;
    for (std::size_t k = 0; k < lines_.size(); ++k) {
        if (s_.verticalOverflow == VerticalWrapMode::Truncate &&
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
    const float iw = 1.f / float(atlas.width()), ih = 1.f / float(atlas.height());
    const float blankU = 0.5f * iw, blankV = 0.5f * ih;
    const std::uint64_t nowEpoch = atlas.epoch();

    const int anchor = int(s_.textAnchor);
    const int column = anchor % 3, row = anchor / 3;
    float voff = 0;
    if (row == 1) voff = std::floor((H - block) / 2);
    if (row == 2) voff = roundHalfAway(H - block);

    // Every element is written below: resizing a kept buffer to its old size costs nothing.
    verts.resize(4 * (end + 1));
    chars.resize(end);
    Vertex* v = verts.data();
    auto zero = [&](float x, float y, Color32 color) {
        for (int k = 0; k < 4; ++k) v[k] = {x, y, 0, color, blankU, blankV};
        v += 4;
    };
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
        bool first = true;
        for (std::size_t i = l.start; i < l.end; ++i) {
            const CharAttr& a = attr(i);
            if (a.kind == CharKind::Markup) {
                chars[i] = {{pen, baseline}, 0};
                zero(pen, baseline, a.color);
                continue;
            }
            if (!first) pen += kern_[i];
            first = false;
            chars[i] = {{pen, baseline}, advance_[i]};
            if (a.kind == CharKind::QuadBox) {
                // The inline box: its own size, on the baseline, drawing nothing itself.
                const float x1 = pen + advance_[i], y1 = baseline + boxHeight_[i];
                v[0] = {pen, y1, 0, a.color, blankU, blankV};
                v[1] = {x1, y1, 0, a.color, blankU, blankV};
                v[2] = {x1, baseline, 0, a.color, blankU, blankV};
                v[3] = {pen, baseline, 0, a.color, blankU, blankV};
                v += 4;
            } else if (glyph_[i] == kNone || text_[i] < 0x20) {
                zero(pen, baseline, a.color);
            } else {
                const Glyph& g = font.record(glyph_[i]);
                if (!g.placed || g.epoch != nowEpoch || g.rect.width == 0) {
                    zero(pen, baseline, a.color);
                } else {
                    const float x0 = roundHalfAway(pen) + float(g.left),
                                y0 = baseline + float(g.top);
                    const float x1 = x0 + float(g.rect.width), y1 = y0 - float(g.rect.height);
                    const float u0 = float(g.rect.x) * iw, v0 = float(g.rect.y) * ih;
                    const float u1 = float(g.rect.x + g.rect.width) * iw;
                    const float v1 = float(g.rect.y + g.rect.height) * ih;
                    v[0] = {x0, y0, 0, a.color, u0, v0};
                    v[1] = {x1, y0, 0, a.color, u1, v0};
                    v[2] = {x1, y1, 0, a.color, u1, v1};
                    v[3] = {x0, y1, 0, a.color, u0, v1};
                    v += 4;
                }
            }
            pen += advance_[i];
        }
    }
    // The trailing quad: where the pen stopped.
    zero(pen, baseline, end > 0 ? attr(end - 1).color : s_.color);
}

}  // namespace engine::text::detail
