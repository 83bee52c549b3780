#pragma once
// A font: up to four faces (normal, bold, italic, bold-italic) found through fontconfig or given
// as files of a package, rasterised by FreeType, with pair kerning read by HarfBuzz (the faces
// here keep their kerning in GPOS tables, which FreeType's own kerning call does not read).
// A style without a face of its own is drawn synthetically from the normal face: emboldened
// outlines, a slanted outline. Characters the faces lack come from the default face, which
// carries Chinese glyphs.
//
// Each font owns its glyph atlas; glyphs of every size and style share it. Fonts are shared by
// the widgets that use them (std::shared_ptr): every factory call opens a new font with an atlas
// of its own, so whoever hands fonts to widgets keeps one per face set. Main thread only.
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/text/flat_map.h"
#include "engine/text/glyph_atlas.h"
#include "engine/text/types.h"

namespace engine::text {

class FontError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct FontFile {
    std::string path;
    int faceIndex = 0;  // in a collection (.ttc)
};

// A package's own font: the normal face and whichever styled faces it brings.
struct FontFiles {
    FontFile normal, bold, italic, boldItalic;
};

// Pixel sizes are clamped to this range: a glyph is never rasterised larger.
inline constexpr int kMinPixelSize = 1;
inline constexpr int kMaxPixelSize = 1024;

namespace detail {
struct Face;
struct FreeType;

// What the layout needs of one character at one style and pixel size.
struct Glyph {
    char32_t codepoint = 0;
    std::uint32_t index = 0;  // in its face
    std::uint16_t face = 0;   // slot in the font's face list
    std::uint8_t synthetic = 0;
    bool kerns = false;  // takes part in pair kerning
    std::int16_t pixelSize = 0;
    float advance = 0;
    float ascent = 0, descent = 0, lineHeight = 0;  // of its face at its size
    // Filled when the glyph is placed in the atlas: the atlas's epoch then, plus one (0: never).
    std::uint64_t placedEpoch = 0;
    std::int16_t left = 0, top = 0;  // bitmap offset from the pen on the baseline, y up
    AtlasRect rect;
    // The quad as the layout writes it, for the atlas version `quadVersion`: offsets from the
    // pen on the baseline, size (0 wide: nothing to draw), texture coordinates.
    std::uint64_t quadVersion = ~0ull;
    float qx = 0, qy = 0, qw = 0, qh = 0, u0 = 0, v0 = 0, u1 = 0, v1 = 0;
};
}  // namespace detail

class Font {
  public:
    // The default face found by fontconfig: sans-serif with Chinese coverage.
    static std::shared_ptr<Font> defaultFont();
    // A family by name through fontconfig; styles the family lacks are synthetic. Throws
    // FontError when fontconfig knows no such family.
    static std::shared_ptr<Font> fromFamily(const std::string& family);
    // A package's font files, read as every package file is (regular files only, at most the
    // in-memory bound). Throws FontError naming the file when a face cannot be opened.
    static std::shared_ptr<Font> fromFiles(const FontFiles& files);
    static std::shared_ptr<Font> fromFile(const std::string& path, int faceIndex = 0);

    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    const std::string& familyName() const { return family_; }
    // Whether the style has a face of its own (else it is synthetic).
    bool hasFace(FontStyle style) const;

    GlyphAtlas& atlas() { return atlas_; }
    const GlyphAtlas& atlas() const { return atlas_; }
    // What placedEpoch holds for glyphs placed in the atlas as it is now.
    std::uint64_t placedEpoch() const { return atlas_.epoch() + 1; }
    // Replaces the atlas by an empty one with these limits (a rebuild for its listeners).
    void setAtlasLimits(int initialSize, int maxSize);

    // For the layout. glyph() returns an index into the glyph records, valid until the font is
    // destroyed; record() reads it.
    std::uint32_t glyph(char32_t c, FontStyle style, int pixelSize) {
        const std::uint64_t key = glyphKey(c, style, pixelSize);
        const auto& front = glyphFront_[std::size_t(
            (c ^ (std::uint32_t(pixelSize) << 4) ^ (std::uint32_t(style) << 9)) &
            (kFrontSize - 1))];
        if (front.key == key) return front.value;
        return glyphSlow(c, style, pixelSize, key);
    }
    const detail::Glyph& record(std::uint32_t id) const { return glyphs_[id]; }
    // The record with its quad up to date with the atlas.
    const detail::Glyph& quad(std::uint32_t id) {
        detail::Glyph& g = glyphs_[id];
        if (g.quadVersion != atlas_.version()) updateQuad(g);
        return g;
    }
    // Kerning between two glyphs of the same face, size and style, in pixels.
    float kerning(std::uint32_t left, std::uint32_t right) {
        const std::uint64_t key = std::uint64_t(left) | (std::uint64_t(right) << 32);
        const auto& front = kerningFront_[std::size_t((left * 31u + right) & (kFrontSize - 1))];
        if (front.key == key) return front.pixels;
        return kerningSlow(left, right, key);
    }
    // Line metrics of the style's own face (for lines that hold no character).
    const detail::Glyph& lineMetrics(FontStyle style, int pixelSize);
    // Makes sure every glyph in `ids` has its bitmap in the atlas, in the atlas's current epoch;
    // grows or clears the atlas as needed. The caller tells the atlas's listeners of a rebuild
    // (GlyphAtlas::notifyIfRebuilt) once its layout is complete, so that a listener may lay text
    // out again, with any generator, the caller's included.
    void place(const std::vector<std::uint32_t>& ids);
    // Renders a glyph's coverage as the atlas holds it (the tests compare against this).
    std::vector<std::uint8_t> render(std::uint32_t id, int& width, int& height);

  private:
    Font();
    static std::uint64_t glyphKey(char32_t c, FontStyle style, int pixelSize) {
        return std::uint64_t(c) | (std::uint64_t(style) << 21) |
               (std::uint64_t(std::uint32_t(pixelSize)) << 23);
    }
    std::uint32_t glyphSlow(char32_t c, FontStyle style, int pixelSize, std::uint64_t key);
    float kerningSlow(std::uint32_t left, std::uint32_t right, std::uint64_t key);
    void updateQuad(detail::Glyph& g) const;
    // `packaged`: the files come from the package, not from the system's fonts.
    void addFaces(const FontFiles& files, bool withFallback, bool packaged);
    int addFace(const FontFile& f, bool packaged);
    void setSize(detail::Face& f, int pixelSize);
    bool loadGlyph(detail::Face& f, std::uint32_t index, int pixelSize, std::uint8_t synthetic);
    bool placeOne(std::uint32_t id);

    std::shared_ptr<detail::FreeType> freetype_;
    std::vector<std::unique_ptr<detail::Face>> faces_;
    int styleFace_[4] = {-1, -1, -1, -1};
    int fallbackFace_ = -1;
    std::string family_;
    GlyphAtlas atlas_;
    std::vector<detail::Glyph> glyphs_;
    detail::FlatMap glyphIndex_;
    detail::FlatMap kerningCache_;
    // Direct-mapped caches in front of the maps: the layout asks for the same few glyphs and
    // pairs over and over, and one compare is cheaper than a hash probe.
    static constexpr std::size_t kFrontSize = 1024;
    struct GlyphFront {
        std::uint64_t key = ~0ull;
        std::uint32_t value = 0;
    };
    struct KerningFront {
        std::uint64_t key = ~0ull;
        float pixels = 0;
    };
    std::vector<GlyphFront> glyphFront_ = std::vector<GlyphFront>(kFrontSize);
    std::vector<KerningFront> kerningFront_ = std::vector<KerningFront>(kFrontSize);
};

}  // namespace engine::text
