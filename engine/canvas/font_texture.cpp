/*
 * Keeps a texture for each font in use in a process-wide list, with the atlas's coverage as alpha
 * over white. Asking for a font's texture creates it on demand. The upload pass then sends the
 * changed rectangles, or the full atlas into the same texture, or makes a new texture when the
 * size or the device differs. Two counters record the whole and the partial uploads.
 */
#include "engine/canvas/font_texture.h"

#include <algorithm>
#include <vector>

#include "engine/gfx/device.h"

namespace engine::canvas {
namespace {

// The font is held weakly, so an entry does not keep it alive. The key is only compared, and only
// counts while the weak pointer has not expired, since a new font may get a dead one's address.
struct Entry {
    std::weak_ptr<text::Font> font;
    const text::Font* key = nullptr;
    std::shared_ptr<Texture> texture;
    // Which device made the texture: a shader of that device, held so that a device made anew
    // at the same address still differs.
    std::shared_ptr<Shader> device;
};

std::vector<Entry>& entries() {
    static std::vector<Entry> e;
    return e;
}
int wholeCount = 0, rectCount = 0;

std::shared_ptr<Shader> deviceToken(Device& d) {
    return d.findShader(Device::kCopyShader);
}

engine::Image coverage(const text::GlyphAtlas& atlas, int x, int y, int w, int h) {
    engine::Image img{w, h, {}};
    // Each byte starts at 255, which makes the colour white; the loop then replaces only the
    // alpha.
    img.rgba.resize(std::size_t(w) * std::size_t(h) * 4, 255);
    const auto& px = atlas.pixels();
    for (int row = 0; row < h; ++row) {
        // For x = 5, y = 3 in an atlas 512 wide, the first row is read from 3 * 512 + 5 = 1541.
        // The target starts at byte 3, the first pixel's alpha, and steps by 4.
        const std::uint8_t* src = &px[std::size_t(y + row) * std::size_t(atlas.width()) + x];
        std::uint8_t* dst = &img.rgba[std::size_t(row) * std::size_t(w) * 4 + 3];
        for (int i = 0; i < w; ++i) dst[std::size_t(i) * 4] = src[i];
    }
    return img;
}

void makeWhole(Entry& e, text::Font& font, Device& d) {
    auto& atlas = font.atlas();
    atlas.takeUpdate();  // all of it goes now
    e.texture = d.createTexture(coverage(atlas, 0, 0, atlas.width(), atlas.height()));
    e.device = deviceToken(d);
    ++wholeCount;
}

void bringUpToDate(Entry& e, text::Font& font, Device& d) {
    if (!e.texture || e.device != deviceToken(d)) return makeWhole(e, font, d);
    auto& atlas = font.atlas();
    if (e.texture->width() != atlas.width() || e.texture->height() != atlas.height())
        return makeWhole(e, font, d);
    auto update = atlas.takeUpdate();
    if (update.whole) {
        // Same size, cleared: the pixels are new but the texture can stay.
        e.texture->update(0, 0, coverage(atlas, 0, 0, atlas.width(), atlas.height()));
        ++wholeCount;
        return;
    }
    for (auto& r : update.rects) {
        if (r.width <= 0 || r.height <= 0) continue;
        e.texture->update(r.x, r.y, coverage(atlas, r.x, r.y, r.width, r.height));
        ++rectCount;
    }
}

}  // namespace

std::shared_ptr<Texture> FontTextures::textureFor(const std::shared_ptr<text::Font>& font) {
    auto* d = Device::current();
    if (!d || !font) return nullptr;
    auto& all = entries();
    auto it = std::find_if(all.begin(), all.end(), [&](const Entry& e) {
        return e.key == font.get() && !e.font.expired();
    });
    if (it == all.end()) {
        // Drop entries of fonts that are gone before adding one.
        std::erase_if(all, [](const Entry& e) { return e.font.expired(); });
        all.push_back({font, font.get(), nullptr, nullptr});
        it = all.end() - 1;
    }
    // An existing texture of this device is returned without an upload; glyphs added since wait
    // for uploadAll.
    if (!it->texture || it->device != deviceToken(*d)) makeWhole(*it, *font, *d);
    return it->texture;
}

void FontTextures::uploadAll() {
    auto* d = Device::current();
    if (!d) return;
    // The lock keeps the font alive during its upload. Entries of expired fonts are passed over
    // and stay until textureFor next adds a font.
    for (auto& e : entries())
        if (auto f = e.font.lock()) bringUpToDate(e, *f, *d);
}

int FontTextures::wholeUploads() {
    return wholeCount;
}
int FontTextures::rectUploads() {
    return rectCount;
}

}  // namespace engine::canvas
