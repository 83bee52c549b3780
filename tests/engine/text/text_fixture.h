#pragma once
// Shared by the text tests: fonts, settings, reading a layout back as lines and quads, and a
// software drawing of vertices through the atlas.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <array>
#include <cmath>

#include "engine/text/font.h"
#include "engine/text/layout_generator.h"
#include "engine/text/utf8.h"

namespace text_test {

using namespace engine::text;

// The default face (Chinese and Latin), one per test binary; atlas tests make their own.
std::shared_ptr<Font> defaultFont();
std::shared_ptr<Font> latinFont();  // DejaVu Sans, which has real bold and italic faces

inline TextSettings settings(const std::shared_ptr<Font>& font, float width = 1000,
                             float height = 1000) {
    TextSettings s;
    s.font = font;
    s.fontSize = 20;
    s.area = {width, height};
    s.pivot = {0, 0};
    return s;
}

// The text of each shown line, cut at the lines' start characters.
std::vector<std::string> lineTexts(const LayoutGenerator& g, const std::string& text);

// A quad of the output: corner positions and whether it has any area.
struct Quad {
    Vertex v[4];
    bool empty() const { return v[0].x == v[2].x && v[0].y == v[2].y; }
    float width() const { return v[1].x - v[0].x; }
    float height() const { return v[0].y - v[3].y; }
};
Quad quad(const LayoutGenerator& g, int character);

// Draws the quads (the trailing one left out) into an RGBA picture of w x h pixels whose
// lower-left corner is vertex position (0, 0), on white, sampling the atlas's coverage at the
// nearest texel and blending in the vertex colour.
struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
    const std::uint8_t* at(int x, int y) const {  // y up, as the vertices
        return &rgba[(std::size_t(height - 1 - y) * std::size_t(width) + std::size_t(x)) * 4];
    }
    // Pixels in [x0, x1) x [y0, y1) that differ from white.
    int ink(int x0, int y0, int x1, int y1) const;
    void save(const std::string& name) const;  // PNG beside the test binary's sources' build
};
Picture draw(const std::vector<Vertex>& verts, const GlyphAtlas& atlas, int w, int h);

}  // namespace text_test
