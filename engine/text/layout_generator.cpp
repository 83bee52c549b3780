/*
 * Answers layout questions by driving one shared Layout: prepare() reads the text, measure()
 * breaks it into lines at a pixel size, emit() writes the vertices. The vertices, the preferred
 * width and the preferred height are each kept with the text and settings they came from, so a
 * repeated question skips that work. A measurement replaces the Layout's previous one, so emit()
 * has to come right after the measure() whose lines are wanted.
 */
#include "engine/text/layout_generator.h"

#include <cmath>

#include "engine/text/font.h"

namespace engine::text {

namespace {
// Rounds to the nearest whole pixel, halves away from zero: 14 units at a scale of 1.25 are 17.5,
// which gives 18.
int pixels(int units, float scale) {
    return int(std::lround(float(units) * scale));
}
}  // namespace

float LayoutGenerator::wrapWidth(const TextSettings& s) const {
    if (s.horizontalOverflow != HorizontalOverflow::Wrap) return 0;
    return s.area.x * s.scaleFactor;
}

// Expects prepare() to have read the text. When even the minimum is too big it is still the
// answer, so the result may overflow the area.
int LayoutGenerator::fitSize(const TextSettings& s) {
    // The largest size that fits, by bisection: fitting only gets harder as the size grows.
    const float H = s.area.y * s.scaleFactor;
    const float W = s.area.x * s.scaleFactor;
    const float wrap = wrapWidth(s);
    auto fits = [&](int size) {
        auto m = layout_.measure(pixels(size, s.scaleFactor), wrap);
        if (m.height > H + 0.01f) return false;
        return wrap > 0 ? !m.brokeWord : m.width <= W + 0.01f;
    };
    int lo = s.bestFitMinSize, hi = std::max(s.bestFitMaxSize, lo);
    if (fits(hi)) return hi;
    // Invariant: hi does not fit; lo fits unless it is the minimum.
    while (hi - lo > 1) {
        int mid = lo + (hi - lo) / 2;
        (fits(mid) ? lo : hi) = mid;
    }
    return lo;
}

bool LayoutGenerator::generate(std::string_view text, const TextSettings& s) {
    if (!s.font) {
        invalidate();
        vertices_.clear(), lines_.clear(), chars_.clear();
        return false;
    }
    if (generated_.same(text, s) && generated_.atlasVersion == s.font->atlas().version())
        return true;
    layout_.prepare(text, s);
    fontSizeUsed_ = s.bestFit ? fitSize(s) : s.fontSize;
    // The search may have ended on a size other than the one it returned, so the chosen size is
    // measured again for emit().
    layout_.measure(pixels(fontSizeUsed_, s.scaleFactor), wrapWidth(s));
    layout_.emit(vertices_, lines_, chars_);
    generated_.keep(text, s);
    // Read after the layout, so a rebuild during it does not make the next call start over.
    generated_.atlasVersion = s.font->atlas().version();
    // Listeners hear of a rebuild only now: they may well lay text out with this generator.
    s.font->atlas().notifyIfRebuilt();
    return true;
}

float LayoutGenerator::preferredWidth(std::string_view text, const TextSettings& s) {
    if (!s.font) return 0;
    if (width_.same(text, s)) return width_.value;
    layout_.prepare(text, s);
    width_.value = layout_.measure(pixels(s.fontSize, s.scaleFactor), 0).width;
    width_.keep(text, s);
    return width_.value;
}

float LayoutGenerator::preferredHeight(std::string_view text, const TextSettings& s) {
    if (!s.font) return 0;
    if (height_.same(text, s)) return height_.value;
    layout_.prepare(text, s);
    height_.value = layout_.measure(pixels(s.fontSize, s.scaleFactor), wrapWidth(s)).height;
    height_.keep(text, s);
    return height_.value;
}

TextSettings LayoutGenerator::fittedSettings(std::string_view text, const TextSettings& settings,
                                             Point area) {
    TextSettings s = settings;
    s.area = area;
    if (s.bestFit && s.font) {
        layout_.prepare(text, s);
        s.fontSize = fitSize(s);
        s.bestFit = false;
    }
    return s;
}

void LayoutGenerator::invalidate() {
    generated_.valid = width_.valid = height_.valid = false;
}

}  // namespace engine::text
