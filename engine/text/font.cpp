/*
 * Opens the faces of a font, turns characters into glyph records, measures kerning and puts
 * bitmaps into the atlas. The factories collect file names and hand them to addFaces, which fills
 * the style slots. After that the layout works with record ids: glyphSlow makes a record on first
 * use, kerningSlow compares two of them, place rasterises those that are not in the atlas, and
 * updateQuad derives what is drawn. A FreeType face holds one size and one loaded glyph at a time,
 * so every method that needs a glyph's outline or bitmap loads it again first.
 */
#include "engine/text/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include <hb-ft.h>
#include <hb-ot.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/io/error.h"
#include "engine/io/file.h"
#include "engine/text/char_class.h"
#include "engine/text/font_lookup.h"

namespace engine::text {

namespace detail {

// Owns the FreeType library handle. Font declares its pointer to this before its faces, so members
// are destroyed in the order FreeType needs: faces first, library last.
struct FreeType {
    FT_Library library = nullptr;
    FreeType() {
        if (FT_Init_FreeType(&library) != 0) throw FontError("FreeType cannot start");
    }
    ~FreeType() { FT_Done_FreeType(library); }

    static std::shared_ptr<FreeType> shared() {
        // Weak, so the library closes with the last font that holds it and a later font starts a
        // new one.
        static std::weak_ptr<FreeType> instance;
        auto p = instance.lock();
        if (!p) instance = p = std::make_shared<FreeType>();
        return p;
    }
};

struct Face {
    // A package's face is read whole through the file rules (regular files only, bounded) and
    // handed to FreeType from memory, which it reads for as long as the face lives.
    std::vector<std::uint8_t> bytes;
    // Stays null until the open succeeds, which the destructor relies on.
    FT_Face ft = nullptr;
    hb_font_t* hb = nullptr;  // at the face's design units, for kerning
    // -1 equals no clamped size, so the first setSize always reaches FreeType.
    int pixelSize = -1;
    bool bold = false, italic = false;
    bool kerning = false;
    // The body runs before the members are destroyed, so bytes is still there while FreeType
    // closes a face that reads from it.
    ~Face() {
        if (hb) hb_font_destroy(hb);
        if (ft) FT_Done_Face(ft);
    }
};

}  // namespace detail

using detail::Glyph;

namespace {

// Bits, so that a bold italic made from the normal face carries both (1 | 2 = 3).
constexpr std::uint8_t kSynthBold = 1, kSynthItalic = 2;

bool wantsBold(FontStyle s) {
    return s == FontStyle::Bold || s == FontStyle::BoldItalic;
}
bool wantsItalic(FontStyle s) {
    return s == FontStyle::Italic || s == FontStyle::BoldItalic;
}

// Hinted vertically only: sharp horizontal stems without the uneven spacing of full hinting.
constexpr FT_Int32 kLoadFlags = FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_BITMAP;

const detail::FontMatch& defaultMatch() {
    // Looked up once per process. If the lookup throws, the static stays uninitialised and the
    // next call tries again.
    static const detail::FontMatch m = [] {
        auto found = detail::matchFont("sans-serif", FontStyle::Normal, true);
        if (!found) throw FontError("fontconfig finds no font");
        return *found;
    }();
    return m;
}

}  // namespace

Font::Font() : freetype_(detail::FreeType::shared()) {}

// Defined here because destroying faces_ needs the complete Face type, which the header only
// declares.
Font::~Font() = default;

// Returns the new face's slot in faces_, or -1 when FreeType cannot open the file or the face has
// no outlines. A packaged file that cannot be read throws instead, with the reader's reason in the
// message.
int Font::addFace(const FontFile& f, bool packaged) {
    auto face = std::make_unique<detail::Face>();
    int failed = 0;
    if (packaged) {
        try {
            face->bytes = engine::readFile(f.path);
        } catch (const IoError& e) {
            throw FontError(std::string("cannot open font file: ") + e.what());
        }
        failed = FT_New_Memory_Face(freetype_->library, face->bytes.data(),
                                    FT_Long(face->bytes.size()), f.faceIndex, &face->ft);
    } else {
        failed = FT_New_Face(freetype_->library, f.path.c_str(), f.faceIndex, &face->ft);
    }
    if (failed != 0) {
        face->ft = nullptr;
        return -1;
    }
    if (!FT_IS_SCALABLE(face->ft)) return -1;
    FT_Select_Charmap(face->ft, FT_ENCODING_UNICODE);
    hb_face_t* hbFace = hb_ft_face_create_referenced(face->ft);
    face->hb = hb_font_create(hbFace);  // scale defaults to the design units
    face->kerning = hb_ot_layout_has_positioning(hbFace) || FT_HAS_KERNING(face->ft);
    // Drops only the local reference; the HarfBuzz font keeps its own.
    hb_face_destroy(hbFace);
    face->bold = (face->ft->style_flags & FT_STYLE_FLAG_BOLD) != 0;
    face->italic = (face->ft->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    faces_.push_back(std::move(face));
    return int(faces_.size()) - 1;
}

// Must run once on a new font. The normal face is required and lands in slot 0, so the other
// methods may use styleFace_[0] unchecked.
void Font::addFaces(const FontFiles& files, bool withFallback, bool packaged) {
    styleFace_[0] = addFace(files.normal, packaged);
    if (styleFace_[0] < 0) throw FontError("cannot open font file " + files.normal.path);
    family_ = faces_[0]->ft->family_name ? faces_[0]->ft->family_name : "";
    // The order here has to match the values of FontStyle, since styleFace_ is indexed by them.
    const FontFile* styled[4] = {nullptr, &files.bold, &files.italic, &files.boldItalic};
    for (int s = 1; s < 4; ++s) {
        // An empty path leaves the slot at -1, which glyphSlow reads as a style to be made
        // synthetically.
        if (styled[s]->path.empty()) continue;
        styleFace_[s] = addFace(*styled[s], packaged);
        if (styleFace_[s] < 0) throw FontError("cannot open font file " + styled[s]->path);
    }
    if (withFallback) {
        const auto& d = defaultMatch();
        // The fallback is skipped when it is the normal face itself. If it does not open,
        // fallbackFace_ is -1 and the font works without one.
        if (d.file.path != files.normal.path || d.file.faceIndex != files.normal.faceIndex)
            fallbackFace_ = addFace(d.file, false);
    }
}

std::shared_ptr<Font> Font::defaultFont() {
    const auto& d = defaultMatch();
    std::shared_ptr<Font> font(new Font());
    FontFiles files;
    files.normal = d.file;
    FontFile* styled[4] = {nullptr, &files.bold, &files.italic, &files.boldItalic};
    for (int s = 1; s < 4; ++s) {
        auto m = detail::matchFont(d.family, FontStyle(s), true);
        // The lookup answers with the nearest face even when the family has none in that style. A
        // match is taken only from another file and with exactly the weight and slant asked for;
        // otherwise the style stays synthetic.
        if (m && m->file.path != d.file.path && m->bold == wantsBold(FontStyle(s)) &&
            m->italic == wantsItalic(FontStyle(s)))
            *styled[s] = m->file;
    }
    font->addFaces(files, false, false);
    return font;
}

std::shared_ptr<Font> Font::fromFamily(const std::string& family) {
    static const char* generic[] = {"sans-serif", "sans", "serif", "monospace"};
    auto normal = detail::matchFont(family, FontStyle::Normal, false);
    // The lookup may answer an unknown name with a substitute, so the match must carry the
    // requested name. Generic aliases are exempt, as they stand for a family named differently.
    bool known = normal &&
                 (normal->familyMatches || std::any_of(std::begin(generic), std::end(generic),
                                                       [&](const char* g) { return family == g; }));
    if (!known) throw FontError("no font family named " + family);
    FontFiles files;
    files.normal = normal->file;
    FontFile* styled[4] = {nullptr, &files.bold, &files.italic, &files.boldItalic};
    for (int s = 1; s < 4; ++s) {
        // Asks for the family that was found, not the one requested, so that an alias such as
        // "serif" gets all its styles from one family.
        auto m = detail::matchFont(normal->family, FontStyle(s), false);
        if (m && m->family == normal->family && m->file.path != normal->file.path &&
            m->bold == wantsBold(FontStyle(s)) && m->italic == wantsItalic(FontStyle(s)))
            *styled[s] = m->file;
    }
    std::shared_ptr<Font> font(new Font());
    font->addFaces(files, true, false);
    return font;
}

std::shared_ptr<Font> Font::fromFiles(const FontFiles& files) {
    std::shared_ptr<Font> font(new Font());
    font->addFaces(files, true, true);
    return font;
}

std::shared_ptr<Font> Font::fromFile(const std::string& path, int faceIndex) {
    FontFiles files;
    files.normal = {path, faceIndex};
    return fromFiles(files);
}

bool Font::hasFace(FontStyle style) const {
    return styleFace_[int(style)] >= 0;
}

// Unlike place, this tells the atlas's listeners itself.
void Font::setAtlasLimits(int initialSize, int maxSize) {
    atlas_.reset(initialSize, maxSize);
    atlas_.notifyIfRebuilt();
}

// The size is state of the face, shared by all glyphs drawn from it; remembering it saves a
// FreeType call while consecutive glyphs have the same size.
void Font::setSize(detail::Face& f, int pixelSize) {
    if (f.pixelSize == pixelSize) return;
    FT_Set_Pixel_Sizes(f.ft, 0, FT_UInt(pixelSize));
    f.pixelSize = pixelSize;
}

// Leaves the glyph in the face's slot, where the next load on that face overwrites it. The
// synthetic changes act on the outline, so they come after loading and before rendering.
bool Font::loadGlyph(detail::Face& f, std::uint32_t index, int pixelSize, std::uint8_t synthetic) {
    setSize(f, pixelSize);
    if (FT_Load_Glyph(f.ft, index, kLoadFlags) != 0) return false;
    if (f.ft->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return true;
    if (synthetic & kSynthItalic) FT_GlyphSlot_Oblique(f.ft->glyph);
    if (synthetic & kSynthBold) FT_GlyphSlot_Embolden(f.ft->glyph);
    return true;
}

std::uint32_t Font::glyphSlow(char32_t c, FontStyle style, int requestedSize,
                              std::uint64_t frontKey) {
    // The slot must be computed exactly as in glyph(), from the size before clamping, or the entry
    // written here would not be found there. For 'A' (65) at size 16 in style 0 it is 65 ^ 256 =
    // 321.
    auto& front = glyphFront_[std::size_t(
        (c ^ (std::uint32_t(requestedSize) << 4) ^ (std::uint32_t(style) << 9)) &
        (kFrontSize - 1))];
    // Requests beyond the range share one record: sizes 1024 and 2000 have separate front entries
    // but the same id.
    const int pixelSize = std::clamp(requestedSize, kMinPixelSize, kMaxPixelSize);
    const std::uint64_t key = glyphKey(c, style, pixelSize);
    if (const auto* found = glyphIndex_.find(key)) {
        front = {frontKey, *found};
        return *found;
    }

    // The style's own face; else the nearest styled face with the rest made synthetic.
    const bool b = wantsBold(style), i = wantsItalic(style);
    int slot = styleFace_[int(style)];
    std::uint8_t synth = 0;
    // Bold italic prefers a real bold face and slants it, then a real italic face and emboldens
    // it. Other missing styles start from the normal face.
    if (slot < 0 && b && i && styleFace_[int(FontStyle::Bold)] >= 0) {
        slot = styleFace_[int(FontStyle::Bold)], synth = kSynthItalic;
    } else if (slot < 0 && b && i && styleFace_[int(FontStyle::Italic)] >= 0) {
        slot = styleFace_[int(FontStyle::Italic)], synth = kSynthBold;
    } else if (slot < 0) {
        slot = styleFace_[0], synth = std::uint8_t((b ? kSynthBold : 0) | (i ? kSynthItalic : 0));
    }
    const std::uint8_t fullSynth = std::uint8_t((b ? kSynthBold : 0) | (i ? kSynthItalic : 0));
    std::uint32_t index = FT_Get_Char_Index(faces_[std::size_t(slot)]->ft, c);
    // A character the styled face lacks is sought in the normal face, then in the fallback, with
    // the whole style made synthetic. If none has it, index stays 0 and the chosen face's
    // missing-glyph shape is used.
    if (index == 0 && slot != styleFace_[0]) {
        if (auto n = FT_Get_Char_Index(faces_[std::size_t(styleFace_[0])]->ft, c))
            index = n, slot = styleFace_[0], synth = fullSynth;
    }
    if (index == 0 && fallbackFace_ >= 0) {
        if (auto n = FT_Get_Char_Index(faces_[std::size_t(fallbackFace_)]->ft, c))
            index = n, slot = fallbackFace_, synth = fullSynth;
    }

    Glyph g;
    g.codepoint = c;
    g.index = index;
    g.face = std::uint16_t(slot);
    g.synthetic = synth;
    g.pixelSize = std::int16_t(pixelSize);
    auto& face = *faces_[std::size_t(slot)];
    if (loadGlyph(face, index, pixelSize, synth))
        g.advance = float(face.ft->glyph->advance.x) / 64.f;
    // These belong to the size that loadGlyph has just set, even if the glyph itself did not load.
    const auto& m = face.ft->size->metrics;
    g.ascent = float(m.ascender) / 64.f;
    g.descent = float(-m.descender) / 64.f;
    g.lineHeight = float(m.height) / 64.f;
    g.kerns = face.kerning && index != 0 && !isIdeographic(c);
    // This may move the records, so a reference to a Glyph does not outlive the creation of
    // another; ids stay valid.
    glyphs_.push_back(g);
    auto id = std::uint32_t(glyphs_.size() - 1);
    glyphIndex_.insert(key, id);
    front = {frontKey, id};
    return id;
}

float Font::kerningSlow(std::uint32_t left, std::uint32_t right, std::uint64_t frontKey) {
    auto& front = kerningFront_[std::size_t((left * 31u + right) & (kFrontSize - 1))];
    const Glyph& a = glyphs_[left];
    const Glyph& b = glyphs_[right];
    // Stored first, so every early return of 0 below is remembered too.
    front = {frontKey, 0.f};
    // The key below gives the face and each index 16 bits, so larger indices are left unkerned
    // rather than mixed up with other pairs.
    if (!a.kerns || !b.kerns || a.face != b.face || a.index > 0xFFFF || b.index > 0xFFFF) return 0;
    const std::uint64_t key =
        std::uint64_t(a.face) | (std::uint64_t(a.index) << 16) | (std::uint64_t(b.index) << 32);
    std::int32_t units;
    if (const auto* found = kerningCache_.find(key)) {
        // The map holds unsigned values; a negative kerning comes back through this cast.
        units = std::int32_t(*found);
    } else {
        // The pair shaped on its own: what the face's kerning does to the first advance.
        auto& face = *faces_[a.face];
        hb_buffer_t* buf = hb_buffer_create();
        hb_codepoint_t cps[2] = {a.codepoint, b.codepoint};
        hb_buffer_add_codepoints(buf, cps, 2, 0, 2);
        hb_buffer_guess_segment_properties(buf);
        // Set after the guess, which would choose right-to-left for some scripts; the first result
        // must be the left character.
        hb_buffer_set_direction(buf, HB_DIRECTION_LTR);
        // Ligatures and contextual alternates are off, so that the pair normally stays two
        // separate glyphs.
        static const hb_feature_t features[] = {
            {HB_TAG('l', 'i', 'g', 'a'), 0, 0, ~0u},
            {HB_TAG('c', 'l', 'i', 'g'), 0, 0, ~0u},
            {HB_TAG('c', 'a', 'l', 't'), 0, 0, ~0u},
        };
        hb_shape(face.hb, buf, features, 3);
        unsigned n = 0;
        auto* info = hb_buffer_get_glyph_infos(buf, &n);
        auto* pos = hb_buffer_get_glyph_positions(buf, nullptr);
        units = 0;
        // If shaping still replaced a glyph, the difference would not be kerning, and units stays
        // 0. Otherwise a shaped advance of 560 against a plain 600 gives -40.
        if (n == 2 && info[0].codepoint == a.index && info[1].codepoint == b.index)
            units = pos[0].x_advance - hb_font_get_glyph_h_advance(face.hb, a.index);
        hb_buffer_destroy(buf);
        kerningCache_.insert(key, std::uint32_t(units));
    }
    if (units == 0) return 0;
    // Units are cached in the face's design units, so all sizes share one entry. With 1000 units
    // per em at 24 pixels, -80 becomes -1.92 and is rounded to -2.
    const float perUnit = float(a.pixelSize) / float(faces_[a.face]->ft->units_per_EM);
    front.pixels = std::round(float(units) * perUnit);
    return front.pixels;
}

const Glyph& Font::lineMetrics(FontStyle style, int pixelSize) {
    // A space of the style stands for its face: same metrics, nothing to draw.
    return glyphs_[glyph(U' ', style, pixelSize)];
}

// Returns one coverage byte per pixel, rows packed without padding. On failure the result is empty
// and both sizes are 0.
std::vector<std::uint8_t> Font::render(std::uint32_t id, int& width, int& height) {
    const Glyph& g = glyphs_[id];
    auto& face = *faces_[g.face];
    width = height = 0;
    std::vector<std::uint8_t> out;
    if (!loadGlyph(face, g.index, g.pixelSize, g.synthetic)) return out;
    if (FT_Render_Glyph(face.ft->glyph, FT_RENDER_MODE_NORMAL) != 0) return out;
    const FT_Bitmap& bm = face.ft->glyph->bitmap;
    width = int(bm.width);
    height = int(bm.rows);
    out.resize(std::size_t(width) * std::size_t(height));
    for (int y = 0; y < height; ++y)
        std::memcpy(&out[std::size_t(y) * std::size_t(width)],
                    bm.buffer + std::ptrdiff_t(y) * bm.pitch, std::size_t(width));
    return out;
}

void Font::updateQuad(Glyph& g) const {
    // Marked current before the early return, so an unplaced glyph is not worked out again on each
    // call to quad.
    g.quadVersion = atlas_.version();
    g.qw = g.qh = 0;
    if (g.placedEpoch != placedEpoch() || g.rect.width == 0) return;
    const float iw = 1.f / float(atlas_.width()), ih = 1.f / float(atlas_.height());
    g.qx = float(g.left);
    g.qy = float(g.top);
    g.qw = float(g.rect.width);
    g.qh = float(g.rect.height);
    // Texture coordinates are fractions of the atlas: x = 64 in a width of 256 gives 0.25. They
    // change when the atlas grows, hence the version check in quad.
    g.u0 = float(g.rect.x) * iw;
    g.v0 = float(g.rect.y) * ih;
    g.u1 = float(g.rect.x + g.rect.width) * iw;
    g.v1 = float(g.rect.y + g.rect.height) * ih;
}

// Returns false only when the atlas has no room and cannot grow. The record's epoch then stays as
// it was, so updateQuad gives it no size.
bool Font::placeOne(std::uint32_t id) {
    Glyph& g = glyphs_[id];
    if (g.placedEpoch == placedEpoch()) return true;
    auto& face = *faces_[g.face];
    int w = 0, h = 0;
    auto bitmap = render(id, w, h);
    // The offsets come from the face's slot as render left it, so no other glyph may be loaded in
    // between.
    g.left = std::int16_t(face.ft->glyph->bitmap_left);
    g.top = std::int16_t(face.ft->glyph->bitmap_top);
    AtlasRect r = atlas_.blank();
    r.width = r.height = 0;
    // Nothing to draw, or more than the largest atlas could hold: the glyph takes room and
    // draws nothing.
    if (w > 0 && h > 0 && w < atlas_.maxSize() && h < atlas_.maxSize()) {
        if (!atlas_.allocate(w, h, r)) {
            bool room = false;
            while (!room && atlas_.grow()) room = atlas_.allocate(w, h, r);
            if (!room) return false;
        }
        atlas_.write(r, bitmap.data(), w);
    }
    g.rect = r;
    g.placedEpoch = placedEpoch();
    // Forces the next quad call to recompute, even if the atlas version is the one the empty quad
    // was made for.
    g.quadVersion = ~0ull;
    return true;
}

void Font::place(const std::vector<std::uint32_t>& ids) {
    // At the limit the atlas starts over with this layout's glyphs; if they alone do not fit,
    // those that do not stay unplaced and draw nothing.
    for (int attempt = 0; attempt < 2; ++attempt) {
        bool all = true;
        for (auto id : ids)
            if (!placeOne(id)) {
                all = false;
                // On the second pass a glyph that does not fit is skipped, since a smaller one
                // after it may still find room.
                if (attempt == 1) continue;
                break;
            }
        if (all) break;
        if (attempt == 0) atlas_.clear();
    }
}

}  // namespace engine::text
