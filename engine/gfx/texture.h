#pragma once
// Textures and sprites as the scene holds them. The pixels stay on the CPU side until a
// renderer uploads them.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/io/image.h"

namespace engine {

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
};

struct Vec2 {
    float x = 0, y = 0;
};

class Texture {
  public:
    explicit Texture(Image image) : image_(std::move(image)) {}
    int width() const { return image_.width; }
    int height() const { return image_.height; }
    const Image& image() const { return image_; }

  private:
    Image image_;
};

// A region of a texture with a pivot given as a fraction of the region (0,0: lower left).
class Sprite {
  public:
    Sprite(std::shared_ptr<const Texture> texture, Rect rect, Vec2 pivot)
        : texture_(std::move(texture)), rect_(rect), pivot_(pivot) {}
    const std::shared_ptr<const Texture>& texture() const { return texture_; }
    const Rect& rect() const { return rect_; }
    const Vec2& pivot() const { return pivot_; }

  private:
    std::shared_ptr<const Texture> texture_;
    Rect rect_;
    Vec2 pivot_;
};

}  // namespace engine
