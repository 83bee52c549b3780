/*
 * Follows the same procedure as LayoutGenerator, with GenerationSettings as its input, so a change
 * to the fitting or the order of steps in one concerns the other as well. populate() runs
 * prepare(), an optional size search, measure() and emit(), and skips them when text, settings and
 * atlas version match the kept ones. The preferred sizes and settingsForArea() use the same
 * layout_ but leave the vertices of the last populate() alone.
 */
#include "engine/text/text_generator.h"

#include <cmath>

#include "engine/text/font.h"

namespace engine::text {

namespace {
// At scales below 1 neighbouring sizes can share a pixel size: at 0.5, 11 and 12 units both give
// 6.
int pixels(int units, float scale) {
    return int(std::lround(float(units) * scale));
}
}  // namespace

float TextGenerator::wrapWidth(const GenerationSettings& s) const {
    if (s.horizontalOverflow != HorizontalWrapMode::Wrap) return 0;
    return s.generationExtents.x * s.scaleFactor;
}

int TextGenerator::fitSize(const GenerationSettings& s) {
    // The largest size that fits, by bisection: fitting only gets harder as the size grows.
    const float H = s.generationExtents.y * s.scaleFactor;
    const float W = s.generationExtents.x * s.scaleFactor;
    const float wrap = wrapWidth(s);
    auto fits = [&](int size) {
        auto m = layout_.measure(pixels(size, s.scaleFactor), wrap);
        if (m.height > H + 0.01f) return false;
        // Wrapped lines are cut to the width anyway, so a word broken inside is the sign of too
        // narrow an area.
        return wrap > 0 ? !m.brokeWord : m.width <= W + 0.01f;
    };
    // A maximum below the minimum counts as the minimum. From 10 to 40 with 18 the largest that
    // fits, the sizes tried are 40, 25, 17, 21, 19 and 18.
    int lo = s.resizeTextMinSize, hi = std::max(s.resizeTextMaxSize, lo);
    if (fits(hi)) return hi;
    // Invariant: hi does not fit; lo fits unless it is the minimum.
    while (hi - lo > 1) {
        int mid = lo + (hi - lo) / 2;
        (fits(mid) ? lo : hi) = mid;
    }
    return lo;
}

bool TextGenerator::populate(std::string_view text, const GenerationSettings& s) {
    if (!s.font) {
        invalidate();
        verts_.clear(), lines_.clear(), chars_.clear();
        return false;
    }
    // The version matters because a rebuilt atlas makes the kept texture coordinates stale.
    if (populated_.same(text, s) && populated_.atlasVersion == s.font->atlas().version())
        return true;
    layout_.prepare(text, s);
    fontSizeUsed_ = s.resizeTextForBestFit ? fitSize(s) : s.fontSize;
    layout_.measure(pixels(fontSizeUsed_, s.scaleFactor), wrapWidth(s));
    layout_.emit(verts_, lines_, chars_);
    populated_.keep(text, s);
    populated_.atlasVersion = s.font->atlas().version();
    // Listeners hear of a rebuild only now: they may well lay text out with this generator.
    s.font->atlas().notifyIfRebuilt();
    return true;
}

float TextGenerator::preferredWidth(std::string_view text, const GenerationSettings& s) {
    if (!s.font) return 0;
    if (width_.same(text, s)) return width_.value;
    layout_.prepare(text, s);
    // Takes the settings' own font size even when best fit is on; the 0 turns wrapping off.
    width_.value = layout_.measure(pixels(s.fontSize, s.scaleFactor), 0).width;
    width_.keep(text, s);
    return width_.value;
}

float TextGenerator::preferredHeight(std::string_view text, const GenerationSettings& s) {
    if (!s.font) return 0;
    if (height_.same(text, s)) return height_.value;
    layout_.prepare(text, s);
    height_.value = layout_.measure(pixels(s.fontSize, s.scaleFactor), wrapWidth(s)).height;
    height_.keep(text, s);
    return height_.value;
}

GenerationSettings TextGenerator::settingsForArea(std::string_view text,
                                                  const GenerationSettings& settings,
                                                  Point extents) {
    GenerationSettings s = settings;
    s.generationExtents = extents;
    if (s.resizeTextForBestFit && s.font) {
        layout_.prepare(text, s);
        s.fontSize = fitSize(s);
        // With best fit off, a later populate() takes the size found here instead of searching
        // again.
        s.resizeTextForBestFit = false;
    }
    return s;
}

void TextGenerator::invalidate() {
    populated_.valid = width_.valid = height_.valid = false;
}

}  // namespace engine::text
