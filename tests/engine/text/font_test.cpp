/*
 * Exercises face lookup, style selection and kerning against real fonts, so the DejaVu fonts and a
 * default face with Chinese must be installed. The first two tests ask a Font for a glyph handle
 * and follow it to its record or its rendered bitmap. Bold and italic are judged by measured ink
 * and width rather than by flags, which lets the same checks cover real and synthetic styles.
 * Kerning is seen through the preferred widths that the layout generator reports.
 */
#include "tests/engine/text/text_fixture.h"

namespace {

using namespace text_test;

// Adds up the bitmap's coverage bytes, so thicker strokes give a larger sum whatever the bitmap's
// dimensions. The bitmap width is written only when the caller passes a pointer.
int inkOf(Font& font, char32_t c, FontStyle style, int px, int* width = nullptr) {
    int w = 0, h = 0;
    auto bitmap = font.render(font.glyph(c, style, px), w, h);
    int sum = 0;
    for (auto b : bitmap) sum += b;
    if (width) *width = w;
    return sum;
}

TEST(TextFont, FindsFacesThroughFontconfigAndOpensPackageFiles) {
    auto d = defaultFont();
    EXPECT_FALSE(d->familyName().empty());
    // Two characters the face lacked could both end at the missing glyph, so distinct handles and
    // a nonzero index are checked together.
    EXPECT_NE(d->glyph(U'中', FontStyle::Normal, 20), d->glyph(U'文', FontStyle::Normal, 20));
    EXPECT_NE(d->record(d->glyph(U'中', FontStyle::Normal, 20)).index, 0u)
        << "the default face has Chinese";

    auto file = Font::fromFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    EXPECT_EQ(file->familyName(), "DejaVu Sans");
    // Chinese falls back to the default face, in this font's own atlas.
    const auto& zh = file->record(file->glyph(U'中', FontStyle::Normal, 20));
    EXPECT_NE(zh.index, 0u);
    EXPECT_NE(zh.face, 0);

    EXPECT_THROW(Font::fromFile("/nonexistent/font.ttf"), FontError);
    // A plain text file where it exists: a readable path is not enough, the contents must be a
    // font.
    EXPECT_THROW(Font::fromFile("/etc/hostname"), FontError);
    FontFiles styled;
    styled.normal.path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    styled.bold.path = "/nonexistent/bold.ttf";
    EXPECT_THROW(Font::fromFiles(styled), FontError) << "a named face that cannot open is an error";
    styled.bold.path = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    EXPECT_TRUE(Font::fromFiles(styled)->hasFace(FontStyle::Bold));
    EXPECT_THROW(Font::fromFamily("No Such Family Anywhere"), FontError);
}

TEST(TextFont, StylesUseTheirOwnFacesOrSyntheticOnes) {
    auto latin = latinFont();
    EXPECT_TRUE(latin->hasFace(FontStyle::Bold));
    EXPECT_TRUE(latin->hasFace(FontStyle::Italic));
    auto d = defaultFont();  // one weight only
    EXPECT_FALSE(d->hasFace(FontStyle::Bold));
    EXPECT_FALSE(d->hasFace(FontStyle::Italic));

    // One font with real faces and one without go through the same limits, so a synthetic style
    // has to change the picture as visibly as a real one.
    for (auto* f : {latin.get(), d.get()}) {
        const int normal = inkOf(*f, U'H', FontStyle::Normal, 32);
        int wNormal = 0, wItalic = 0;
        inkOf(*f, U'l', FontStyle::Normal, 32, &wNormal);
        inkOf(*f, U'l', FontStyle::Italic, 32, &wItalic);
        EXPECT_GT(inkOf(*f, U'H', FontStyle::Bold, 32), normal * 1.15) << f->familyName();
        EXPECT_GT(inkOf(*f, U'H', FontStyle::BoldItalic, 32), normal * 1.15) << f->familyName();
        EXPECT_GT(wItalic, wNormal) << f->familyName() << ": a slanted stem is wider";
    }
    // Synthetic bold takes more room, too.
    EXPECT_GT(d->record(d->glyph(U'H', FontStyle::Bold, 32)).advance,
              d->record(d->glyph(U'H', FontStyle::Normal, 32)).advance);
}

TEST(TextFont, PairKerningFromTheFacesPositioningTables) {
    LayoutGenerator g;
    auto s = settings(latinFont());
    s.fontSize = 40;
    const float av = g.preferredWidth("AV", s);
    const float a = g.preferredWidth("A", s), v = g.preferredWidth("V", s);
    EXPECT_LT(av, a + v) << "A and V kern closer";
    // The control for the pair above: two letters that do not kern measure exactly two advances,
    // so the narrower AV comes from kerning.
    EXPECT_FLOAT_EQ(g.preferredWidth("HH", s), 2 * g.preferredWidth("H", s));
}

}  // namespace
