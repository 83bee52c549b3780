#pragma once
// The canvas's text widget ("Text" in scenes and templates): a string laid out by engine/text in
// the widget's rectangle and drawn from its font's atlas.
//
// The mesh follows the layout generator's vertex contract (text_generator.h): four vertices
// for every character of the laid-out string, in string order, the trailing quad left out. The
// generator works in pixels at pixelsPerUnit() (the canvas's scale factor); the mesh divides by
// it, so the mesh is in canvas units and the glyphs are rasterised at the screen's resolution.
// With the canvas snapping to pixels the whole text moves by the offset that puts its first
// vertex on a whole pixel.
//
// The widget hears of its font's atlas rebuilds and lays its text out again, so nothing drawn
// keeps texture coordinates from before a rebuild. A subclass that rebuilds through the
// generator itself can keep that reaction off for the length of its own rebuild
// (disableFontTextureRebuiltCallback_).
#include <memory>
#include <string>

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

class Text : public Graphic, public LayoutSource {
  public:
    ~Text() override;

    const std::string& text() const { return text_; }
    virtual void setText(std::string t);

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
    text::AtlasSubscription subscription_;
    const text::Font* subscribed_ = nullptr;
};

}  // namespace engine::canvas
