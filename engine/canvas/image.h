#pragma once
// The canvas's image widget ("Image" in scenes and templates): a sprite drawn in the
// rectangle, tinted by the colour, either stretched whole (simple) or as nine slices whose
// corners keep their size while the edges and the middle stretch (sliced).
//
// The canvas has a namespace of its own because its widget names are the ones game UI
// programmers expect, and "Image" is already engine::Image, the decoded pixels of engine/io.
#include <memory>

#include "engine/canvas/graphic.h"
#include "engine/canvas/layout.h"
#include "engine/core/enum_names.h"
#include "engine/gfx/texture.h"

namespace engine::canvas {

enum class ImageType { Simple, Sliced };
constexpr EnumNames<ImageType, 2> enumNames(ImageType) {
    return {"ImageType", {{{"Simple", ImageType::Simple}, {"Sliced", ImageType::Sliced}}}};
}

class Image : public Graphic, public LayoutSource {
  public:
    const std::shared_ptr<const Sprite>& sprite() const { return sprite_; }
    void setSprite(std::shared_ptr<const Sprite> s);

    ImageType type() const { return type_; }
    void setType(ImageType t);
    // The slices' borders in the sprite's pixels: left, bottom, right, top.
    Vector4 border() const { return border_; }
    void setBorder(Vector4 b);
    bool hasBorder() const { return border_ != Vector4{}; }
    bool fillCenter() const { return fillCenter_; }
    void setFillCenter(bool on);
    // Simple drawing keeps the sprite's proportions, centred on the pivot's side of the
    // rectangle, instead of stretching it.
    bool preserveAspect() const { return preserveAspect_; }
    void setPreserveAspect(bool on);

    // The sprite's size in canvas units: its pixels over (its pixels-per-unit over the canvas's
    // reference pixels-per-unit).
    Vector2 nativeSize() const;
    // Sizes the rectangle to the sprite's native size.
    void setNativeSize();
    float pixelsPerUnit() const;

    std::shared_ptr<Texture> mainTexture() const override;
    std::string typeName() const override { return "Image"; }

    float preferredWidth() const { return sprite_ ? nativeSize().x : 0; }
    float preferredHeight() const { return sprite_ ? nativeSize().y : 0; }
    float layoutValue(int axis, LayoutKind kind) override {
        if (kind == LayoutKind::Min) return 0;
        if (kind == LayoutKind::Flexible) return -1;
        return axis == 0 ? preferredWidth() : preferredHeight();
    }

  protected:
    void onPopulateMesh(MeshBuilder& out) override;

  private:
    friend struct CanvasProperties;
    void simple(MeshBuilder& out, Rect r) const;
    void sliced(MeshBuilder& out, Rect r) const;
    // Texture coordinates of the sprite's region: (u0, v0, u1, v1).
    Vector4 outerUV() const;

    std::shared_ptr<const Sprite> sprite_;
    ImageType type_ = ImageType::Simple;
    Vector4 border_{};
    bool fillCenter_ = true;
    bool preserveAspect_ = false;
};

}  // namespace engine::canvas
