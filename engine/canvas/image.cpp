/*
 * Turns a sprite into canvas triangles. The setters ignore an unchanged value and otherwise only
 * mark what is stale, and onPopulateMesh() later draws from the state they left. It picks a single
 * quad or a nine-slice grid. Both read their texture coordinates from outerUV(), while
 * pixelsPerUnit() converts sprite pixels to canvas units for the slice borders and the native
 * size.
 */
#include "engine/canvas/image.h"

#include <algorithm>

namespace engine::canvas {

// Sprites that share a texture, such as two regions of one atlas, swap without dirtying the
// material. The textures are compared before the move, because `s` is empty afterwards.
void Image::setSprite(std::shared_ptr<const Sprite> s) {
    if (s == sprite_) return;
    const bool textureChanged = !s || !sprite_ || s->texture() != sprite_->texture();
    sprite_ = std::move(s);
    setVerticesDirty();
    setLayoutDirty();
    if (textureChanged) setMaterialDirty();
}

void Image::setType(ImageType t) {
    if (t == type_) return;
    type_ = t;
    setVerticesDirty();
}
void Image::setBorder(Vector4 b) {
    if (b == border_) return;
    border_ = b;
    setVerticesDirty();
}
void Image::setFillCenter(bool on) {
    if (on == fillCenter_) return;
    fillCenter_ = on;
    setVerticesDirty();
}
void Image::setPreserveAspect(bool on) {
    if (on == preserveAspect_) return;
    preserveAspect_ = on;
    setVerticesDirty();
}

std::shared_ptr<Texture> Image::mainTexture() const {
    return sprite_ ? sprite_->texture() : nullptr;
}

float Image::pixelsPerUnit() const {
    const float spritePpu = sprite_ ? sprite_->pixelsPerUnit() : 100.0f;
    auto* c = canvas();
    const float ref = c ? c->referencePixelsPerUnit : 100.0f;
    // Always positive, so callers may divide by it. A sprite at 200 on a canvas at 100 gives 2,
    // which draws 50 sprite pixels as 25 canvas units.
    return spritePpu > 0 && ref > 0 ? spritePpu / ref : 1.0f;
}

Vector2 Image::nativeSize() const {
    if (!sprite_) return {};
    const float k = pixelsPerUnit();
    return {sprite_->rect().width / k, sprite_->rect().height / k};
}

void Image::setNativeSize() {
    if (!sprite_) return;
    auto& rt = rectTransform();
    // With both anchors at one point the size delta is the whole size. Under stretched anchors it
    // would be added to the parent's share.
    rt.setAnchorMax(rt.anchorMin());
    rt.setSizeDelta(nativeSize());
    setAllDirty();
}

// A 64x64 region at (64, 32) of a 256x128 texture gives (0.25, 0.25, 0.5, 0.75).
Vector4 Image::outerUV() const {
    if (!sprite_ || !sprite_->texture()) return {0, 0, 1, 1};
    const auto& t = *sprite_->texture();
    const Rect& r = sprite_->rect();
    const float w = float(std::max(1, t.width())), h = float(std::max(1, t.height()));
    return {r.x / w, r.y / h, r.xMax() / w, r.yMax() / h};
}

void Image::onPopulateMesh(MeshBuilder& out) {
    Rect r = pixelAdjustedRect();
    // sliced() dereferences the sprite unchecked, so this test must stay ahead of it. Without a
    // border one quad is enough.
    if (type_ == ImageType::Sliced && sprite_ && hasBorder())
        sliced(out, r);
    else
        simple(out, r);
}

void Image::simple(MeshBuilder& out, Rect r) const {
    if (preserveAspect_ && sprite_ && sprite_->rect().height > 0 && r.height > 0) {
        const float spriteRatio = sprite_->rect().width / sprite_->rect().height;
        const float rectRatio = r.width / r.height;
        const Vector2 pivot = rectTransform().pivot();
        // The side that is too long shrinks and the pivot shares out the slack. A square sprite in
        // a 200x100 rectangle becomes 100 wide, moved right by 50 for a pivot of 0.5.
        if (spriteRatio > rectRatio) {
            const float h = r.width / spriteRatio;
            r.y += (r.height - h) * pivot.y;
            r.height = h;
        } else {
            const float w = r.height * spriteRatio;
            r.x += (r.width - w) * pivot.x;
            r.width = w;
        }
    }
    const Vector4 uv = outerUV();
    const Color32 c = toColor32(color_);
    // Indices count from the vertices already in `out`, which need not be empty.
    const auto base = out.currentVertCount();
    out.addVert({r.xMin(), r.yMin(), 0}, c, {uv.x, uv.y});
    out.addVert({r.xMin(), r.yMax(), 0}, c, {uv.x, uv.w});
    out.addVert({r.xMax(), r.yMax(), 0}, c, {uv.z, uv.w});
    out.addVert({r.xMax(), r.yMin(), 0}, c, {uv.z, uv.y});
    out.addTriangle(base, base + 1, base + 2);
    out.addTriangle(base + 2, base + 3, base);
}

void Image::sliced(MeshBuilder& out, Rect r) const {
    const Vector4 uv = outerUV();
    const Rect& sr = sprite_->rect();
    const float k = pixelsPerUnit();
    // Borders in canvas units; when the rectangle is smaller than both borders together they
    // shrink in proportion rather than overlap.
    float l = border_.x / k, b = border_.y / k, rt = border_.z / k, t = border_.w / k;
    // Borders of 30 and 10 in a width of 20 scale by 0.5 to 15 and 5, leaving no middle column.
    if (l + rt > r.width && l + rt > 0) {
        const float s = r.width / (l + rt);
        l *= s;
        rt *= s;
    }
    if (b + t > r.height && b + t > 0) {
        const float s = r.height / (b + t);
        b *= s;
        t *= s;
    }
    const float xs[4] = {r.xMin(), r.xMin() + l, r.xMax() - rt, r.xMax()};
    const float ys[4] = {r.yMin(), r.yMin() + b, r.yMax() - t, r.yMax()};
    const float du = (uv.z - uv.x) / std::max(1.0f, sr.width);
    const float dv = (uv.w - uv.y) / std::max(1.0f, sr.height);
    // Uses the unshrunk borders, so a squeezed corner still shows its whole part of the sprite.
    // For a 64-pixel sprite spanning 0.25 to 0.5, a left border of 16 ends at 0.3125.
    const float us[4] = {uv.x, uv.x + border_.x * du, uv.z - border_.z * du, uv.z};
    const float vs[4] = {uv.y, uv.y + border_.y * dv, uv.w - border_.w * dv, uv.w};
    const Color32 c = toColor32(color_);
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 3; ++y) {
            if (!fillCenter_ && x == 1 && y == 1) continue;
            // A zero border or a used-up middle gives an empty cell, which adds no vertices.
            if (xs[x + 1] - xs[x] <= 0 || ys[y + 1] - ys[y] <= 0) continue;
            const int base = out.currentVertCount();
            out.addVert({xs[x], ys[y], 0}, c, {us[x], vs[y]});
            out.addVert({xs[x], ys[y + 1], 0}, c, {us[x], vs[y + 1]});
            out.addVert({xs[x + 1], ys[y + 1], 0}, c, {us[x + 1], vs[y + 1]});
            out.addVert({xs[x + 1], ys[y], 0}, c, {us[x + 1], vs[y]});
            out.addTriangle(base, base + 1, base + 2);
            out.addTriangle(base + 2, base + 3, base);
        }
}

}  // namespace engine::canvas
