#pragma once
// The device's copy of each font's glyph atlas. The atlas is an 8-bit coverage bitmap on the CPU
// (engine/text); here it becomes an RGBA texture of white with the coverage as alpha, so text
// draws with the same UI shader as images. After an atlas rebuild (growth, clearing) the
// texture is made anew at the atlas's size; otherwise only the rectangles written since the
// last upload are sent. The canvas uploads once a frame after its rebuild step, before drawing.
#include <memory>

#include "engine/gfx/texture.h"
#include "engine/text/font.h"

namespace engine::canvas {

class FontTextures {
  public:
    // The texture of `font` on the current device, made (with all of the atlas) when there is
    // none yet; nullptr without a device.
    static std::shared_ptr<Texture> textureFor(const std::shared_ptr<text::Font>& font);
    // Brings every font's texture up to date with its atlas.
    static void uploadAll();
    // Textures made anew and rectangles sent since the process started (for tests).
    static int wholeUploads();
    static int rectUploads();
};

}  // namespace engine::canvas
