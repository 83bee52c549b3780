#pragma once
// The canvas's text widget ("Text" in scenes and templates): a string laid out by engine/text in
// the widget's rectangle and drawn from its font's atlas.
//
// The mesh follows the layout generator's vertex contract (layout_generator.h): four vertices
// for every character of the laid-out string, in string order, the trailing quad left out. The
// generator works in pixels at pixelsPerUnit() (the canvas's scale factor); the mesh divides by
// it, so the mesh is in canvas units and the glyphs are rasterised at the screen's resolution.
// With the canvas snapping to pixels the whole text moves by the offset that puts its first
// vertex on a whole pixel.
//
// A text lays out at most kMaxCharacters characters: the rest of a longer one is cut, with one
// warning per change of the text naming the object. Every character costs four vertices in the
// layout and four in the mesh, so this bounds what one widget holds (a chat log that is never
// trimmed, a hostile string from a server or a package).
//
// The widget hears of its font's atlas rebuilds and lays its text out again, so nothing drawn
// keeps texture coordinates from before a rebuild. A subclass that rebuilds through the
// generator itself can keep that reaction off for the length of its own rebuild
// (disableFontTextureRebuiltCallback_).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/canvas/graphic.h"
#include "engine/canvas/layout.h"
#include "engine/text/font.h"
#include "engine/text/layout_generator.h"
#include "engine/text/settings.h"

namespace engine::canvas {

using text::Alignment;
using text::FontStyle;
using text::HorizontalOverflow;
using text::VerticalOverflow;

// A laid-out vertex as a mesh vertex: its position times `unitsPerPixel` moved by `offset`.
// Written in place field by field: it runs for every vertex of every rebuild.
inline void toUIVertex(UIVertex& v, const text::Vertex& g, float unitsPerPixel, Vector2 offset) {
    v.x = g.x * unitsPerPixel + offset.x;
    v.y = g.y * unitsPerPixel + offset.y;
    v.z = g.z;
    v.r = g.color.r;
    v.g = g.color.g;
    v.b = g.color.b;
    v.a = g.color.a;
    // The atlas counts rows from the top, the device from the bottom.
    v.u = g.u;
    v.v = 1 - g.v;
}

class Text : public Graphic, public LayoutSource {
  public:
    // Characters (code points, markup included) that one text lays out at most.
    static constexpr std::size_t kMaxCharacters = 65536;

    ~Text() override;

    const std::string& text() const { return text_; }
    virtual void setText(std::string t);
    // Changes with every change of the text: what a subclass keeps derived from it is current
    // while this stays the same.
    std::uint64_t textVersion() const { return textVersion_; }

    // The font; the default one (with Chinese glyphs) until another is set.
    const std::shared_ptr<text::Font>& font() const { return settings_.font; }
    void setFont(std::shared_ptr<text::Font> f);
    int fontSize() const { return settings_.fontSize; }
    void setFontSize(int s);
    FontStyle fontStyle() const { return settings_.style; }
    void setFontStyle(FontStyle s);
    float lineSpacing() const { return settings_.lineSpacing; }
    void setLineSpacing(float s);
    bool richText() const { return settings_.richText; }
    void setRichText(bool on);
    Alignment alignment() const { return settings_.alignment; }
    void setAlignment(Alignment a);
    HorizontalOverflow horizontalOverflow() const { return settings_.horizontalOverflow; }
    void setHorizontalOverflow(HorizontalOverflow m);
    VerticalOverflow verticalOverflow() const { return settings_.verticalOverflow; }
    void setVerticalOverflow(VerticalOverflow m);
    bool bestFit() const { return settings_.bestFit; }
    void setBestFit(bool on);
    int bestFitMinSize() const { return settings_.bestFitMinSize; }
    void setBestFitMinSize(int s);
    int bestFitMaxSize() const { return settings_.bestFitMaxSize; }
    void setBestFitMaxSize(int s);

    // Pixels of layout per canvas unit: the canvas's scale factor (1 without a canvas).
    float pixelsPerUnit() const;
    // The layout settings for an area of `extents` canvas units.
    text::TextSettings settingsFor(Vector2 extents) const;
    // The generator the mesh comes from, and a second one for size questions, so that
    // measuring never throws away the drawn layout.
    text::LayoutGenerator& generator() { return generator_; }
    text::LayoutGenerator& layoutGenerator() { return layoutGenerator_; }

    // The size the text asks for, in canvas units: its widest line unwrapped, and its height
    // wrapped at the rectangle's width.
    virtual float preferredWidth();
    virtual float preferredHeight();
    float layoutValue(int axis, LayoutKind kind) override {
        if (kind == LayoutKind::Min) return 0;
        if (kind == LayoutKind::Flexible) return -1;
        return axis == 0 ? preferredWidth() : preferredHeight();
    }

    // `s` (the widget's text or one made from it) cut to kMaxCharacters; the first cut after a
    // change of the text is warned about.
    std::string_view boundedText(std::string_view s) const;
    // Fills `out` from laid-out vertices as the widget draws them: positions in canvas units,
    // the whole text moved by the pixel-snapping offset of its first vertex, the trailing quad
    // left out, each quad through `scratch`. With `positions`, it also gets every drawn
    // vertex's final (x, y). Nothing when there are no vertices.
    void populateTextMesh(const std::vector<text::Vertex>& verts, MeshBuilder& out,
                          UIVertex (&scratch)[4], std::vector<Vector2>* positions) const;

    std::shared_ptr<Texture> mainTexture() const override;
    // The atlas listener: the laid-out vertices are stale.
    void fontTextureChanged();

    std::string typeName() const override { return "Text"; }

  protected:
    void onPopulateMesh(MeshBuilder& out) override;
    void awake() override;

    bool disableFontTextureRebuiltCallback_ = false;

  private:
    friend struct CanvasProperties;
    void setChanged();
    void subscribe();

    std::string text_;
    // The font and the layout choices; settingsFor adds the colour, area, pivot and scale of
    // the moment.
    text::TextSettings settings_;
    // A template's font by name (fonts.h), resolved when the widget is created.
    std::string fontName_;

    text::LayoutGenerator generator_, layoutGenerator_;
    // Counts changes of the text; the cut of the version `warned_` names was warned about.
    std::uint64_t textVersion_ = 1;
    mutable std::uint64_t warned_ = 0;
    text::AtlasSubscription subscription_;
    const text::Font* subscribed_ = nullptr;
};

}  // namespace engine::canvas
