/*
 * Gives the text tests shared fonts and turns a layout back into things they can compare. Lines
 * come back as substrings of the source, quads as groups of four vertices, and whole layouts as
 * pixels. The drawing runs on the CPU: each pixel under a quad is mapped to an atlas texel, whose
 * coverage blends the vertex colour over white. The resulting picture can be counted for ink or
 * saved as a PNG.
 */
#include "tests/engine/text/text_fixture.h"

#include <stb_image_write.h>

#include <algorithm>
#include <cmath>

namespace text_test {

std::shared_ptr<Font> defaultFont() {
    // Made on the first call and then shared, so glyphs from earlier tests may already be in its
    // atlas.
    static auto f = Font::defaultFont();
    return f;
}

std::shared_ptr<Font> latinFont() {
    static auto f = Font::fromFamily("DejaVu Sans");
    return f;
}

std::vector<std::string> lineTexts(const LayoutGenerator& g, const std::string& text) {
    std::vector<std::string> out;
    const auto& lines = g.lines();
    for (std::size_t k = 0; k < lines.size(); ++k) {
        // Lines store character indices, but substr() needs bytes. For "a\nb\nc" the lines start
        // at characters 0, 2 and 4, giving "a\n", "b\n" and "c": a line keeps its newline. The
        // last line ends at the visible count, so truncated text is left out.
        std::size_t from = utf8::byteOffset(text, std::size_t(lines[k].firstCharacter));
        std::size_t to = k + 1 < lines.size()
                             ? utf8::byteOffset(text, std::size_t(lines[k + 1].firstCharacter))
                             : utf8::byteOffset(text, std::size_t(g.visibleCharacterCount()));
        out.push_back(text.substr(from, to - from));
    }
    return out;
}

Quad quad(const LayoutGenerator& g, int character) {
    Quad q;
    // The index counts markup characters too. Passing the visible character count of a non-empty
    // layout yields the trailing quad.
    for (int k = 0; k < 4; ++k) q.v[k] = g.vertices()[std::size_t(4 * character + k)];
    return q;
}

int Picture::ink(int x0, int y0, int x1, int y1) const {
    int n = 0;
    // Clipped to the picture, so callers may pass rectangles that reach outside it; an empty or
    // reversed one counts zero.
    for (int y = std::max(y0, 0); y < std::min(y1, height); ++y)
        for (int x = std::max(x0, 0); x < std::min(x1, width); ++x) {
            const auto* p = at(x, y);
            if (p[0] != 255 || p[1] != 255 || p[2] != 255) ++n;
        }
    return n;
}

void Picture::save(const std::string& name) const {
    std::string path = std::string(AMBREL_TEXT_PICTURES) + "/" + name;
    // Row 0 of the buffer is the top of the picture, as PNG wants, so no flip is needed even
    // though at() counts y upwards.
    stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4);
}

Picture draw(const std::vector<Vertex>& verts, const GlyphAtlas& atlas, int w, int h) {
    Picture p;
    p.width = w;
    p.height = h;
    p.rgba.assign(std::size_t(w) * std::size_t(h) * 4, 255);
    if (verts.size() < 4) return p;
    // The strict comparison leaves out the last quad: with 12 vertices, q takes 0 and 4 but not 8.
    for (std::size_t q = 0; q + 4 < verts.size(); q += 4) {
        const Vertex& tl = verts[q];
        const Vertex& br = verts[q + 2];
        // Markup and spaces have zero-size quads; skipping them also keeps the divisions below
        // away from zero.
        if (br.x <= tl.x || tl.y <= br.y) continue;
        for (int y = int(std::floor(br.y)); y < int(std::ceil(tl.y)); ++y)
            for (int x = int(std::floor(tl.x)); x < int(std::ceil(br.x)); ++x) {
                if (x < 0 || y < 0 || x >= w || y >= h) continue;
                // The pixel's centre, as a fraction of the quad, to the texel it samples.
                float fx = (float(x) + 0.5f - tl.x) / (br.x - tl.x);
                // Measured down from the top edge, because v runs from the top vertex to the
                // bottom one.
                float fy = (tl.y - (float(y) + 0.5f)) / (tl.y - br.y);
                float u = tl.u + fx * (br.u - tl.u), v = tl.v + fy * (br.v - tl.v);
                // A coordinate of exactly 1 would land one past the last texel, hence the clamp.
                int tx = std::clamp(int(u * float(atlas.width())), 0, atlas.width() - 1);
                int ty = std::clamp(int(v * float(atlas.height())), 0, atlas.height() - 1);
                // Coverage times vertex alpha: full coverage with alpha 128 gives about 0.5, so
                // red over white becomes (255, 127, 127).
                float a = float(atlas.pixel(tx, ty)) / 255.f * float(tl.color.a) / 255.f;
                // at() only hands out const pointers; the picture itself is a non-const local, so
                // writing through the cast is allowed.
                auto* px = const_cast<std::uint8_t*>(p.at(x, y));
                const std::uint8_t c[3] = {tl.color.r, tl.color.g, tl.color.b};
                for (int k = 0; k < 3; ++k)
                    px[k] = std::uint8_t(std::lround(float(px[k]) * (1 - a) + float(c[k]) * a));
            }
    }
    return p;
}

}  // namespace text_test
