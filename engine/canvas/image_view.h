#pragma once
// The canvas's image widget: shows a sprite. Layout and drawing come with the renderer; the
// widget already holds what they need.
#include <memory>

#include "engine/core/component.h"
#include "engine/gfx/texture.h"

namespace engine {

class ImageView : public Component {
  public:
    const std::shared_ptr<const Sprite>& sprite() const { return sprite_; }
    void setSprite(std::shared_ptr<const Sprite> s) { sprite_ = std::move(s); }
    std::string typeName() const override { return "Image"; }

  private:
    std::shared_ptr<const Sprite> sprite_;
};

}  // namespace engine
