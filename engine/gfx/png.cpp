#include "engine/gfx/png.h"

#include <stdexcept>

#include <stb_image_write.h>

namespace engine {

void writePng(const std::filesystem::path& file, const Image& image) {
    if (image.empty()) throw std::runtime_error("no pixels to write to '" + file.string() + "'");
    if (!stbi_write_png(file.c_str(), image.width, image.height, 4, image.rgba.data(),
                        image.width * 4))
        throw std::runtime_error("cannot write the picture '" + file.string() + "'");
}

}  // namespace engine
