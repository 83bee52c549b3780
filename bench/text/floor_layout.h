#pragma once
// The floor the text layout is measured against: a hand-written FreeType layout of the least
// that gives the same output for plain text. UTF-8 decoding, advances and bitmap boxes from a
// per-codepoint cache filled by FreeType, greedy wrapping at spaces and between ideographs,
// four vertices per character. No kerning, no markup, no atlas, no alignment.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/text/char_class.h"
#include "engine/text/types.h"
#include "engine/text/utf8.h"

namespace text_bench {

class FloorLayout {
  public:
    FloorLayout(const std::string& path, int faceIndex, int pixelSize) {
        if (FT_Init_FreeType(&library_) != 0 ||
            FT_New_Face(library_, path.c_str(), faceIndex, &face_) != 0)
            throw std::runtime_error("cannot open " + path);
        FT_Set_Pixel_Sizes(face_, 0, FT_UInt(pixelSize));
        lineHeight_ = float(face_->size->metrics.height) / 64.f;
        ascent_ = float(face_->size->metrics.ascender) / 64.f;
    }
    ~FloorLayout() {
        FT_Done_Face(face_);
        FT_Done_FreeType(library_);
    }

    // Lays `text` out within `width` pixels; returns the number of lines.
    int layout(std::string_view text, float width, std::vector<engine::text::Vertex>& out) {
        out.clear();
        float x = 0, y = -ascent_;
        int lines = 1;
        std::size_t lineFirst = 0;    // first vertex of the line
        std::size_t breakVertex = 0;  // first vertex after the last break opportunity
        float breakX = 0;
        char32_t prev = 0;
        std::size_t pos = 0;
        while (pos < text.size()) {
            char32_t c = engine::text::utf8::next(text, pos);
            const Metrics& m = metrics(c);
            bool space = engine::text::isBreakingSpace(c);
            if (prev && ((engine::text::isBreakingSpace(prev) && !space) ||
                         engine::text::isIdeographic(prev) || engine::text::isIdeographic(c))) {
                breakVertex = out.size();
                breakX = x;
            }
            if (!space && x > 0 && x + m.advance > width) {
                // Move what follows the break down to a new line.
                std::size_t from = breakVertex > lineFirst ? breakVertex : out.size();
                float dx = from == out.size() ? x : breakX;
                for (std::size_t i = from; i < out.size(); ++i) {
                    out[i].x -= dx;
                    out[i].y -= lineHeight_;
                }
                x -= dx;
                y -= lineHeight_;
                lineFirst = breakVertex = from;
                ++lines;
            }
            float x0 = std::round(x) + m.left, y0 = y + m.top;
            float x1 = x0 + m.width, y1 = y0 - m.height;
            out.push_back({x0, y0, 0, {}, 0, 0});
            out.push_back({x1, y0, 0, {}, 0, 0});
            out.push_back({x1, y1, 0, {}, 0, 0});
            out.push_back({x0, y1, 0, {}, 0, 0});
            x += m.advance;
            prev = c;
        }
        return lines;
    }

  private:
    struct Metrics {
        float advance = 0, left = 0, top = 0, width = 0, height = 0;
    };
    const Metrics& metrics(char32_t c) {
        auto it = cache_.find(c);
        if (it != cache_.end()) return it->second;
        Metrics m;
        if (FT_Load_Char(face_, c, FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_BITMAP) == 0) {
            const auto* g = face_->glyph;
            m.advance = float(g->advance.x) / 64.f;
            m.left = float(g->metrics.horiBearingX) / 64.f;
            m.top = float(g->metrics.horiBearingY) / 64.f;
            m.width = float(g->metrics.width) / 64.f;
            m.height = float(g->metrics.height) / 64.f;
        }
        return cache_.emplace(c, m).first->second;
    }

    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
    float lineHeight_ = 0, ascent_ = 0;
    std::unordered_map<char32_t, Metrics> cache_;
};

}  // namespace text_bench
