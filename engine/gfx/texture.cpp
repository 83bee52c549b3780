/*
 * Holds what a texture needs whatever device is behind it: sizes, sampling modes, opacity and
 * process-wide live totals. The device work goes to the virtual applySampling, upload and
 * freeDeviceMemory, none of which is called for a texture released earlier. A texture joins the
 * totals in its constructor and leaves them once, on release or destruction, whichever comes
 * first.
 */
#include "engine/gfx/texture.h"

#include <atomic>
#include <stdexcept>
#include <string>

namespace engine {
namespace {
std::atomic<std::uint64_t> gNextId{1};
std::atomic<std::int64_t> gLiveCount{0}, gLiveBytes{0};
}  // namespace

Texture::Texture(int width, int height, TextureFilter filter, TextureWrap wrap)
    : width_(width), height_(height), filter_(filter), wrap_(wrap), id_(gNextId++) {
    gLiveCount.fetch_add(1, std::memory_order_relaxed);
    gLiveBytes.fetch_add(std::int64_t(width) * height * 4, std::memory_order_relaxed);
}

Texture::~Texture() {
    // The derived part is gone by now, so freeDeviceMemory cannot be called here; only the totals
    // are settled.
    if (!released_) forget();
}

void Texture::forget() {
    gLiveCount.fetch_sub(1, std::memory_order_relaxed);
    gLiveBytes.fetch_sub(std::int64_t(width_) * height_ * 4, std::memory_order_relaxed);
}

std::int64_t Texture::liveCount() {
    return gLiveCount.load(std::memory_order_relaxed);
}

std::int64_t Texture::liveBytes() {
    return gLiveBytes.load(std::memory_order_relaxed);
}

void Texture::setFilter(TextureFilter f) {
    if (f == filter_) return;
    filter_ = f;
    if (!released_) applySampling();
}

void Texture::setWrap(TextureWrap w) {
    if (w == wrap_) return;
    wrap_ = w;
    if (!released_) applySampling();
}

void Texture::update(int x, int y, const Image& pixels) {
    if (released_) throw std::logic_error("the texture was released");
    if (isRenderTarget()) throw std::logic_error("a render target's pixels come from drawing");
    // Subtracting keeps the test from overflowing: at x = 200 in a 256-wide texture, at most 56
    // columns fit.
    if (x < 0 || y < 0 || pixels.width > width_ - x || pixels.height > height_ - y)
        throw std::out_of_range(
            "a " + std::to_string(pixels.width) + "x" + std::to_string(pixels.height) +
            " update at (" + std::to_string(x) + ", " + std::to_string(y) + ") does not fit a " +
            std::to_string(width_) + "x" + std::to_string(height_) + " texture");
    if (pixels.rgba.size() != std::size_t(pixels.width) * std::size_t(pixels.height) * 4)
        throw std::invalid_argument("the update's pixels are not width x height x 4 bytes");
    if (pixels.empty()) return;
    // One patch with alpha below 255 clears the flag for good, since later patches say nothing
    // about the other pixels.
    if (opaque_) opaque_ = opaquePixels(pixels);
    upload(x, y, pixels.width, pixels.height, pixels.rgba.data());
}

void Texture::release() {
    if (released_) return;
    released_ = true;
    forget();
    freeDeviceMemory();
}

bool opaquePixels(const Image& image) {
    const std::uint8_t* p = image.rgba.data();
    const std::size_t n = image.rgba.size();
    // No early exit, so the loop vectorises: it runs once per picture made or updated.
    std::uint8_t all = 255;
    // ANDing the alpha bytes leaves 255 only if each was 255; an image without pixels counts as
    // opaque.
    for (std::size_t i = 3; i < n; i += 4) all &= p[i];
    return all == 255;
}

// The size is read from the member because the parameter is already moved from; null gives a 0 x 0
// region.
Sprite::Sprite(std::shared_ptr<Texture> texture)
    : texture_(std::move(texture)),
      rect_{0, 0, float(texture_ ? texture_->width() : 0),
            float(texture_ ? texture_->height() : 0)},
      pivot_{0.5f, 0.5f},
      pixelsPerUnit_(100.0f) {}

}  // namespace engine
