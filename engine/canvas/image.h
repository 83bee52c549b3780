#pragma once
// The canvas's image widget ("Image" in scenes and templates): shows a sprite. Layout and
// drawing come with the renderer; the widget already holds what they need.
//
// The canvas has a namespace of its own because its widget names are the ones game UI
// programmers expect, and "Image" is already engine::Image, the decoded pixels of engine/io.
#include <memory>

#include "engine/core/component.h"
#include "engine/gfx/texture.h"

namespace engine::canvas {

class Image : public Component {
  public:
    const std::shared_ptr<const Sprite>& sprite() const { return sprite_; }
    void setSprite(std::shared_ptr<const Sprite> s) { sprite_ = std::move(s); }
    std::string typeName() const override { return "Image"; }

  private:
    std::shared_ptr<const Sprite> sprite_;
};

}  // namespace engine::canvas
