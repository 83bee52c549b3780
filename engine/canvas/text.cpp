#include "engine/canvas/text.h"

#include "engine/canvas/font_texture.h"
#include "engine/canvas/fonts.h"

namespace engine::canvas {

Text::~Text() = default;

void Text::awake() {
    if (!settings_.font) settings_.font = fontNamed(fontName_);
    subscribe();
    Graphic::awake();
}

void Text::subscribe() {
    const auto& font = settings_.font;
    if (subscribed_ == font.get()) return;
    subscription_.reset();
    subscribed_ = font.get();
    if (font) subscription_ = font->atlas().onRebuild([this] { fontTextureChanged(); });
}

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
    setChanged();
}

void Text::setFont(std::shared_ptr<text::Font> f) {
    if (f == settings_.font) return;
    settings_.font = std::move(f);
    subscribe();
    setAllDirty();
}

namespace {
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
    return layoutGenerator_.preferredWidth(text_, s) / pixelsPerUnit();
}

float Text::preferredHeight() {
    auto s = settingsFor({pixelAdjustedRect().width, 0});
    return layoutGenerator_.preferredHeight(text_, s) / pixelsPerUnit();
}

std::shared_ptr<Texture> Text::mainTexture() const {
    return FontTextures::textureFor(settings_.font);
}

void Text::onPopulateMesh(MeshBuilder& out) {
    if (!settings_.font) return;
    disableFontTextureRebuiltCallback_ = true;
    const auto settings = settingsFor(rectTransform().rect().size());
    generator_.generate(text_, settings);
    disableFontTextureRebuiltCallback_ = false;

    const auto& verts = generator_.vertices();
    const int count = int(verts.size()) - 4;  // the trailing quad is not drawn
    if (count <= 0) return;
    const float unitsPerPixel = 1 / pixelsPerUnit();
    const Vector2 p0{verts[0].x * unitsPerPixel, verts[0].y * unitsPerPixel};
    const Vector2 offset = pixelAdjustPoint(p0) - p0;
    const bool shift = offset != Vector2{};

    auto& mesh = out.vertices();
    mesh.reserve(std::size_t(count));
    UIVertex quad[4];
    for (int i = 0; i < count; ++i) {
        const auto& g = verts[std::size_t(i)];
        UIVertex& v = quad[i & 3];
        v.x = g.x * unitsPerPixel;
        v.y = g.y * unitsPerPixel;
        if (shift) {
            v.x += offset.x;
            v.y += offset.y;
        }
        v.z = g.z;
        v.r = g.color.r;
        v.g = g.color.g;
        v.b = g.color.b;
        v.a = g.color.a;
        // The atlas counts rows from the top, the device from the bottom.
        v.u = g.u;
        v.v = 1 - g.v;
        if ((i & 3) == 3) out.addUIVertexQuad(quad);
    }
}

}  // namespace engine::canvas
