#pragma once
// Lays text out into vertices, with the result kept until the text, the settings or the font's
// atlas change.
//
// The vertex contract, on which the link widgets index their boxes:
// - four vertices for every character of the laid-out string (a character is a code point, see
//   utf8.h), in string order, in the corner order of types.h;
// - markup characters of rich text, spaces, line breaks and other control characters give
//   zero-size quads at the pen's place on the baseline; the "<" of a `quad` tag gives the
//   inline box (its `size` high, `size` times `width` wide, standing on the baseline) and the
//   rest of that tag zero-size quads after it; boxes and zero-size quads draw nothing (their
//   texture coordinates point at the atlas's blank texel);
// - then one trailing quad, zero-size where the pen stopped, which is not to be drawn;
// - characters on lines cut off by truncation produce no vertices; when no character is shown
//   (an empty text, an area too low for the first line) there are no vertices at all, not even
//   the trailing quad.
// So with n characters shown the count is 4n + 4, and vertex 4i + k belongs to character i.
//
// Texture coordinates address the font's atlas bitmap with (0, 0) at its first texel of its
// first row; the atlas's version at the time of the layout is kept, and a later rebuild makes
// the next generate() lay the text out again.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/text/layout.h"
#include "engine/text/settings.h"
#include "engine/text/types.h"

namespace engine::text {

class LayoutGenerator {
  public:
    // Lays `text` out unless the last call had the same text and settings and the atlas has
    // not been rebuilt since. False (and no vertices) when the settings have no font.
    bool generate(std::string_view text, const TextSettings& settings);

    const std::vector<Vertex>& vertices() const { return vertices_; }
    int vertexCount() const { return int(vertices_.size()); }
    // The lines shown, top to bottom.
    const std::vector<TextLine>& lines() const { return lines_; }
    int lineCount() const { return int(lines_.size()); }
    // One per character shown, in string order.
    const std::vector<TextCharacter>& characters() const { return chars_; }
    int visibleCharacterCount() const { return int(chars_.size()); }
    // The size the last generate() laid out at (in units): the settings' size, or the one best
    // fit chose.
    int fontSizeUsed() const { return fontSizeUsed_; }

    // The widest line with no wrapping, and the height of all lines wrapped as the settings
    // say; both in pixels, neither truncated nor fitted. Kept for repeated questions.
    float preferredWidth(std::string_view text, const TextSettings& settings);
    float preferredHeight(std::string_view text, const TextSettings& settings);

    // The settings for an area: `settings` with the area set and, when best fit is on, the
    // size it picks for `text` there as the font size (best fit then off).
    TextSettings fittedSettings(std::string_view text, const TextSettings& settings, Point area);

    // Forgets the kept results.
    void invalidate();

  private:
    int fitSize(const TextSettings& s);
    float wrapWidth(const TextSettings& s) const;

    detail::Layout layout_;
    std::vector<Vertex> vertices_;
    std::vector<TextLine> lines_;
    std::vector<TextCharacter> chars_;
    int fontSizeUsed_ = 0;

    struct Kept {
        bool valid = false;
        std::string text;
        TextSettings settings;
        std::uint64_t atlasVersion = 0;
        float value = 0;
        bool same(std::string_view t, const TextSettings& s) const {
            return valid && text == t && settings == s;
        }
        void keep(std::string_view t, const TextSettings& s) {
            valid = true;
            text.assign(t);
            settings = s;
        }
    };
    Kept generated_, width_, height_;
};

}  // namespace engine::text
