#include "engine/canvas/text.h"

#include "engine/canvas/font_texture.h"
#include "engine/canvas/fonts.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/text/utf8.h"

namespace engine::canvas {

Text::~Text() = default;

void Text::awake() {
    if (!font_) font_ = fontNamed(fontName_);
    subscribe();
    Graphic::awake();
}

void Text::subscribe() {
    if (subscribed_ == font_.get()) return;
    subscription_.reset();
    subscribed_ = font_.get();
    if (font_) subscription_ = font_->atlas().onRebuild([this] { fontTextureChanged(); });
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
    ++textVersion_;
    setChanged();
}

void Text::setFont(std::shared_ptr<text::Font> f) {
    if (f == font_) return;
    font_ = std::move(f);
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
    if (assign(fontSize_, v)) setChanged();
}
void Text::setFontStyle(FontStyle v) {
    if (assign(fontStyle_, v)) setChanged();
}
void Text::setLineSpacing(float v) {
    if (assign(lineSpacing_, v)) setChanged();
}
void Text::setRichText(bool v) {
    if (assign(richText_, v)) setChanged();
}
void Text::setAlignment(Alignment v) {
    if (assign(alignment_, v)) setChanged();
}
void Text::setHorizontalOverflow(HorizontalOverflow v) {
    if (assign(horizontal_, v)) setChanged();
}
void Text::setVerticalOverflow(VerticalOverflow v) {
    if (assign(vertical_, v)) setChanged();
}
void Text::setBestFit(bool v) {
    if (assign(bestFit_, v)) setChanged();
}
void Text::setBestFitMinSize(int v) {
    if (assign(minSize_, v)) setChanged();
}
void Text::setBestFitMaxSize(int v) {
    if (assign(maxSize_, v)) setChanged();
}

float Text::pixelsPerUnit() const {
    auto* c = canvas();
    return c ? c->scaleFactor() : 1.0f;
}

text::TextSettings Text::settingsFor(Vector2 extents) const {
    text::TextSettings s;
    s.font = font_;
    s.fontSize = fontSize_;
    s.style = fontStyle_;
    s.lineSpacing = lineSpacing_;
    s.richText = richText_;
    s.alignment = alignment_;
    s.horizontalOverflow = horizontal_;
    s.verticalOverflow = vertical_;
    s.bestFit = bestFit_;
    s.bestFitMinSize = minSize_;
    s.bestFitMaxSize = maxSize_;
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
    return FontTextures::textureFor(font_);
}

void Text::onPopulateMesh(MeshBuilder& out) {
    if (!font_) return;
    disableFontTextureRebuiltCallback_ = true;
    const auto settings = settingsFor(rectTransform().rect().size());
    generator_.generate(boundedText(text_), settings);
    disableFontTextureRebuiltCallback_ = false;
    UIVertex quad[4];
    populateTextMesh(generator_.vertices(), out, quad, nullptr);
}

void Text::populateTextMesh(const std::vector<text::Vertex>& verts, MeshBuilder& out,
                            UIVertex (&scratch)[4], std::vector<Vector2>* positions) const {
    const int count = int(verts.size()) - 4;  // the trailing quad is not drawn
    if (count <= 0) return;
    const float unitsPerPixel = 1 / pixelsPerUnit();
    const Vector2 p0{verts[0].x * unitsPerPixel, verts[0].y * unitsPerPixel};
    const Vector2 offset = pixelAdjustPoint(p0) - p0;

    out.vertices().reserve(out.vertices().size() + std::size_t(count));
    if (positions) positions->reserve(positions->size() + std::size_t(count));
    for (int i = 0; i < count; ++i) {
        UIVertex& v = scratch[i & 3];
        toUIVertex(v, verts[std::size_t(i)], unitsPerPixel, offset);
        if (positions) positions->push_back({v.x, v.y});
        if ((i & 3) == 3) out.addUIVertexQuad(scratch);
    }
}

}  // namespace engine::canvas
