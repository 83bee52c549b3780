#pragma once
// The layout itself, behind the generator: characters and their markup, glyphs, lines, then
// vertices. The scratch buffers live as long as the generator, so a layout of a text of a
// size seen before allocates nothing.
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/text/font.h"
#include "engine/text/rich_text.h"
#include "engine/text/settings.h"
#include "engine/text/types.h"

namespace engine::text::detail {

struct Line {
    std::size_t start = 0, end = 0;  // characters [start, end)
    float width = 0;                 // without trailing spaces
    float ascent = 0, height = 0, pitch = 0;
};

struct Measure {
    float width = 0, height = 0;  // the widest line, all lines' pitches
    bool brokeWord = false;       // some line broke inside a word
};

class Layout {
  public:
    // Reads the text and its markup; measure() and emit() then lay it out.
    void prepare(std::string_view text, const TextSettings& s);
    // Lines at a font size (in pixels) within a width (wrapping when > 0).
    Measure measure(int pixelSize, float wrapWidth);
    // Vertices, lines and characters of what measure() laid out last, placed in the area.
    void emit(std::vector<Vertex>& verts, std::vector<TextLine>& lines,
              std::vector<TextCharacter>& chars);

    std::size_t size() const { return text_.size(); }
    int basePixelSize() const { return pixelSize_; }

  private:
    const CharAttr& attr(std::size_t i) const { return rich_ ? attrs_[i] : base_; }
    template <bool Rich>
    void measureGlyphs();
    // The slot of a glyph's face and size; most texts have one, so the last is asked first.
    std::uint8_t slotOf(const Glyph& g) {
        if (g.face == lastFace_ && g.pixelSize == lastPx_) return lastSlot_;
        return slotOfNew(g);
    }
    std::uint8_t slotOfNew(const Glyph& g);
    template <bool Rich>
    Vertex* emitLine(const Line& l, Vertex* v, TextCharacter* chars, float& pen, float baseline,
                     float blankU, float blankV);
    void endLine(std::size_t start, std::size_t end, float width, std::uint64_t faces, float box);

    TextSettings s_;
    Font* font_ = nullptr;
    std::vector<char32_t> text_;
    bool rich_ = false;
    CharAttr base_;
    std::vector<CharAttr> attrs_;
    std::vector<QuadBox> quads_;
    std::vector<std::uint8_t> class_;  // per character, for line breaking
    int pixelSize_ = 0;

    // Per character, from measure(): the glyph (kNone for none), the pen's advance, the kerning
    // against the previous character that has a glyph.
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
    std::vector<std::uint32_t> glyph_;
    std::vector<float> advance_, kern_, boxHeight_;
    // Line metrics of the faces and sizes in the text, so that line heights come from a few
    // slots rather than from every glyph's record.
    struct Slot {
        int face, pixelSize;
        float ascent, descent, lineHeight;
    };
    static constexpr std::uint8_t kNoSlot = 255;
    static constexpr std::size_t kMaxSlots = 64;  // a bit each in a line's set of faces
    std::vector<std::uint8_t> metricSlot_;
    std::vector<Slot> slots_;
    int lastFace_ = -1, lastPx_ = -1;
    std::uint8_t lastSlot_ = kNoSlot;
    bool needPlace_ = false;
    std::vector<Line> lines_;
    std::vector<std::uint32_t> toPlace_;
};

}  // namespace engine::text::detail
