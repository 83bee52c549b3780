/*
 * Holds the text, font and layout choices, and turns them into a mesh when the canvas asks for
 * one. Setters that see a real change only mark the widget dirty; the layout runs later, when
 * onPopulateMesh generates vertices and populateTextMesh converts them to canvas units. Size
 * questions take the same settings and the same character limit through a second generator.
 */
#include "engine/canvas/text.h"

#include "engine/canvas/font_texture.h"
#include "engine/canvas/fonts.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/text/utf8.h"

namespace engine::canvas {

Text::~Text() = default;

void Text::awake() {
    if (!settings_.font) settings_.font = fontNamed(fontName_);
    subscribe();
    Graphic::awake();
}

// Called from awake and setFont, so it does nothing when the font is the one already listened to.
// The old subscription is dropped before the new one is made, so one atlas at a time can call
// back.
void Text::subscribe() {
    const auto& font = settings_.font;
    if (subscribed_ == font.get()) return;
    subscription_.reset();
    subscribed_ = font.get();
    if (font) subscription_ = font->atlas().onRebuild([this] { fontTextureChanged(); });
}

// The generator is invalidated as well as the mesh, because its stored vertices carry the old
// atlas coordinates even when text and settings are the same.
void Text::fontTextureChanged() {
    if (disableFontTextureRebuiltCallback_) return;
    generator_.invalidate();
    setVerticesDirty();
}

void Text::setChanged() {
    setVerticesDirty();
    setLayoutDirty();
}

void Text::setText(std::string t) {
    if (t == text_) return;
    text_ = std::move(t);
    ++textVersion_;
    setChanged();
}

void Text::setFont(std::shared_ptr<text::Font> f) {
    if (f == settings_.font) return;
    settings_.font = std::move(f);
    subscribe();
    // The texture comes from the font, so more than vertices and layout is stale here.
    setAllDirty();
}

namespace {
// Returns true only when the value differs, so setting an equal value costs no rebuild.
template <class T>
bool assign(T& field, T v) {
    if (field == v) return false;
    field = v;
    return true;
}
}  // namespace

void Text::setFontSize(int v) {
    if (assign(settings_.fontSize, v)) setChanged();
}
void Text::setFontStyle(FontStyle v) {
    if (assign(settings_.style, v)) setChanged();
}
void Text::setLineSpacing(float v) {
    if (assign(settings_.lineSpacing, v)) setChanged();
}
void Text::setRichText(bool v) {
    if (assign(settings_.richText, v)) setChanged();
}
void Text::setAlignment(Alignment v) {
    if (assign(settings_.alignment, v)) setChanged();
}
void Text::setHorizontalOverflow(HorizontalOverflow v) {
    if (assign(settings_.horizontalOverflow, v)) setChanged();
}
void Text::setVerticalOverflow(VerticalOverflow v) {
    if (assign(settings_.verticalOverflow, v)) setChanged();
}
void Text::setBestFit(bool v) {
    if (assign(settings_.bestFit, v)) setChanged();
}
void Text::setBestFitMinSize(int v) {
    if (assign(settings_.bestFitMinSize, v)) setChanged();
}
void Text::setBestFitMaxSize(int v) {
    if (assign(settings_.bestFitMaxSize, v)) setChanged();
}

float Text::pixelsPerUnit() const {
    auto* c = canvas();
    return c ? c->scaleFactor() : 1.0f;
}

// The area stays in canvas units; the scale factor travels beside it.
text::TextSettings Text::settingsFor(Vector2 extents) const {
    text::TextSettings s = settings_;
    const Color32 c = toColor32(color_);
    s.color = {c.r, c.g, c.b, c.a};
    s.area = {extents.x, extents.y};
    const Vector2 p = rectTransform().pivot();
    s.pivot = {p.x, p.y};
    s.scaleFactor = pixelsPerUnit();
    return s;
}

float Text::preferredWidth() {
    auto s = settingsFor({});
    // The generator answers in pixels: 300 pixels at a scale factor of 2 are 150 canvas units.
    return layoutGenerator_.preferredWidth(boundedText(text_), s) / pixelsPerUnit();
}

float Text::preferredHeight() {
    auto s = settingsFor({pixelAdjustedRect().width, 0});
    return layoutGenerator_.preferredHeight(boundedText(text_), s) / pixelsPerUnit();
}

std::string_view Text::boundedText(std::string_view s) const {
    // Every character takes at least one byte: a short text needs no count.
    if (s.size() <= kMaxCharacters) return s;
    const std::size_t cut = text::utf8::byteOffset(s, kMaxCharacters);
    // More bytes than the limit need not mean more characters: 30000 characters of three bytes are
    // 90000 bytes, yet nothing is cut.
    if (cut >= s.size()) return s;
    if (warned_ != textVersion_) {
        warned_ = textVersion_;
        messageLog::warning(
            "Text on '" + sceneObject().path() + "': " + std::to_string(text::utf8::length(s)) +
            " characters, only the first " + std::to_string(kMaxCharacters) + " are laid out");
    }
    return s.substr(0, cut);
}

std::shared_ptr<Texture> Text::mainTexture() const {
    return FontTextures::textureFor(settings_.font);
}

void Text::onPopulateMesh(MeshBuilder& out) {
    if (!settings_.font) return;
    // Generating can make the atlas rebuild, and the callback would then invalidate the layout
    // being built and mark the widget dirty again.
    disableFontTextureRebuiltCallback_ = true;
    const auto settings = settingsFor(rectTransform().rect().size());
    generator_.generate(boundedText(text_), settings);
    disableFontTextureRebuiltCallback_ = false;
    UIVertex quad[4];
    populateTextMesh(generator_.vertices(), out, quad, nullptr);
}

void Text::populateTextMesh(const std::vector<text::Vertex>& verts, MeshBuilder& out,
                            UIVertex (&scratch)[4], std::vector<Vector2>* positions) const {
    // The size becomes an int before the subtraction, so an empty list gives -4 and returns below
    // instead of wrapping to a huge count.
    const int count = int(verts.size()) - 4;  // the trailing quad is not drawn
    if (count <= 0) return;
    const float unitsPerPixel = 1 / pixelsPerUnit();
    const Vector2 p0{verts[0].x * unitsPerPixel, verts[0].y * unitsPerPixel};
    // One offset serves all vertices, keeping the spacing between glyphs: a first x of 10.3
    // adjusted to 10 moves everything by -0.3.
    const Vector2 offset = pixelAdjustPoint(p0) - p0;

    out.vertices().reserve(out.vertices().size() + std::size_t(count));
    if (positions) positions->reserve(positions->size() + std::size_t(count));
    for (int i = 0; i < count; ++i) {
        UIVertex& v = scratch[i & 3];
        toUIVertex(v, verts[std::size_t(i)], unitsPerPixel, offset);
        if (positions) positions->push_back({v.x, v.y});
        // The scratch quad is emitted at its fourth vertex and then reused: 12 laid-out vertices
        // give a count of 8, with quads added at i = 3 and i = 7.
        if ((i & 3) == 3) out.addUIVertexQuad(scratch);
    }
}

}  // namespace engine::canvas
