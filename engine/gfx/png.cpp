#include "engine/gfx/png.h"

#include <fstream>
#include <stdexcept>
#include <string>

#include <stb_image_write.h>

namespace engine {

void writePng(const std::filesystem::path& file, const Image& image) {
    if (image.empty()) throw std::runtime_error("no pixels to write to '" + file.string() + "'");
    // Encoded in memory and written through the path itself: a file name stb would take as
    // bytes is not one on Windows, whose paths are wide.
    std::string png;
    auto append = [](void* out, void* data, int size) {
        static_cast<std::string*>(out)->append(static_cast<const char*>(data), std::size_t(size));
    };
    bool ok = stbi_write_png_to_func(append, &png, image.width, image.height, 4, image.rgba.data(),
                                     image.width * 4) != 0;
    if (ok) {
        std::ofstream f(file, std::ios::binary | std::ios::trunc);
        ok = f && f.write(png.data(), std::streamsize(png.size())) && f.flush();
    }
    if (!ok) throw std::runtime_error("cannot write the picture '" + file.string() + "'");
}

}  // namespace engine
