/*
 * Asks fontconfig for the installed font nearest to a family and style, and reports the file
 * together with the traits it really has. Since the nearest font may be a different one, callers
 * must check `familyMatches`, `bold` and `italic` themselves.
 */
#include "engine/text/font_lookup.h"

#include <fontconfig/fontconfig.h>
#include <strings.h>

#include <cstdlib>

namespace engine::text::detail {

std::optional<FontMatch> matchFont(const std::string& family, FontStyle style, bool chinese) {
    // The configuration is freed at exit, so that leak checkers see only real leaks.
    static const bool ready = [] {
        // The result is kept, so after a failed start every later call returns nothing.
        if (!FcInit()) return false;
        std::atexit(FcFini);
        return true;
    }();
    if (!ready) return std::nullopt;
    const bool bold = style == FontStyle::Bold || style == FontStyle::BoldItalic;
    const bool italic = style == FontStyle::Italic || style == FontStyle::BoldItalic;

    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    if (chinese) {
        FcLangSet* langs = FcLangSetCreate();
        FcLangSetAdd(langs, reinterpret_cast<const FcChar8*>("zh-cn"));
        FcPatternAddLangSet(pattern, FC_LANG, langs);
        FcLangSetDestroy(langs);
    }
    // FcFontMatch expects a pattern that has been through both substitutions: the configured
    // rules, then the defaults.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return std::nullopt;

    std::optional<FontMatch> out;
    FcChar8* file = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
        FontMatch m;
        // The string belongs to `match`, so it is copied before the pattern is destroyed.
        m.file.path = reinterpret_cast<const char*>(file);
        // These values stand when the match lacks the property.
        int index = 0, weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
        FcPatternGetInteger(match, FC_SLANT, 0, &slant);
        m.file.faceIndex = index;
        // Semi-bold and heavier count as bold, and oblique counts as italic.
        m.bold = weight >= FC_WEIGHT_DEMIBOLD;
        m.italic = slant != FC_SLANT_ROMAN;
        FcChar8* name = nullptr;
        // A font may carry several family names. The first is reported, but a match with any of
        // them, ignoring case, sets `familyMatches`.
        for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
            if (i == 0) m.family = reinterpret_cast<const char*>(name);
            if (strcasecmp(reinterpret_cast<const char*>(name), family.c_str()) == 0)
                m.familyMatches = true;
        }
        out = m;
    }
    FcPatternDestroy(match);
    return out;
}

}  // namespace engine::text::detail
