#pragma once
// Textures as the device holds them, and sprites (a region of a texture with a pivot).
//
// A texture is made by a device (Device::createTexture) and lives as long as someone holds it;
// release() frees its pixels on the device at once, after which it keeps its sizes but draws as
// nothing. Rows: an Image is top row first; on the device row 0 is the bottom one (v = 0), the
// same way round as what is rendered into a target, so passes never flip.
#include <cstdint>
#include <memory>

#include "engine/core/math.h"
#include "engine/gfx/types.h"
#include "engine/io/image.h"

namespace engine {

class Texture {
  public:
    virtual ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    // Unique for the life of the process: what the batching and the pass log tell textures by.
    std::uint64_t id() const { return id_; }

    TextureFilter filter() const { return filter_; }
    void setFilter(TextureFilter f);
    TextureWrap wrap() const { return wrap_; }
    void setWrap(TextureWrap w);

    // True while every pixel's alpha is 255: made from such an image and updated only with such
    // pixels. Drawn under an opaque colour, blending then changes nothing and costs a read of
    // every covered pixel, so drawers turn it off.
    bool opaque() const { return opaque_; }

    // Replaces the pixels of the rectangle at (x, y) (from the top-left corner, as an Image
    // counts) with `pixels`. Throws std::out_of_range when it does not fit inside the texture,
    // std::logic_error on a released texture or a render target.
    void update(int x, int y, const Image& pixels);

    void release();
    bool released() const { return released_; }

    // Textures and render targets that hold device memory now, and the bytes of their colour
    // (4 a pixel), across the process: what the statistics show.
    static std::int64_t liveCount();
    static std::int64_t liveBytes();

    // True for a render target's colour buffer.
    virtual bool isRenderTarget() const { return false; }

  protected:
    Texture(int width, int height, TextureFilter filter, TextureWrap wrap);

    virtual void applySampling() = 0;
    // Rows of `rgba` are top row first; (x, y) is counted from the top-left corner.
    virtual void upload(int x, int y, int w, int h, const std::uint8_t* rgba) = 0;
    virtual void freeDeviceMemory() = 0;
    void setSize(int w, int h) {
        width_ = w;
        height_ = h;
    }

  private:
    friend class Device;  // which knows when a new texture's pixels are all opaque
    void forget();        // leaves the live counts
    int width_, height_;
    TextureFilter filter_;
    TextureWrap wrap_;
    bool released_ = false;
    bool opaque_ = false;
    std::uint64_t id_;
};

// True when every pixel's alpha is 255.
bool opaquePixels(const Image& image);

// A region of a texture in pixels (origin at the lower-left corner) with a pivot given as a
// fraction of the region (0,0: lower left), and how many pixels make one scene unit.
class Sprite {
  public:
    Sprite(std::shared_ptr<Texture> texture, Rect rect, Vector2 pivot, float pixelsPerUnit = 100.0f)
        : texture_(std::move(texture)), rect_(rect), pivot_(pivot), pixelsPerUnit_(pixelsPerUnit) {}
    // The whole texture, pivot in the middle.
    explicit Sprite(std::shared_ptr<Texture> texture);

    const std::shared_ptr<Texture>& texture() const { return texture_; }
    const Rect& rect() const { return rect_; }
    const Vector2& pivot() const { return pivot_; }
    float pixelsPerUnit() const { return pixelsPerUnit_; }

  private:
    std::shared_ptr<Texture> texture_;
    Rect rect_;
    Vector2 pivot_;
    float pixelsPerUnit_;
};

}  // namespace engine
