#include "engine/io/image.h"

#include <stb_image.h>

#include <climits>
#include <cstring>

namespace engine {

Image decodeImage(std::span<const std::uint8_t> bytes, std::string* error) {
    Image img;
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        if (error) *error = bytes.empty() ? "no image data" : "image data too large";
        return img;
    }
    int w = 0, h = 0, channels = 0;
    stbi_uc* px =
        stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels, 4);
    if (!px) {
        if (error) *error = std::string("cannot decode image: ") + stbi_failure_reason();
        return img;
    }
    img.width = w;
    img.height = h;
    img.rgba.assign(px, px + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    stbi_image_free(px);
    return img;
}

}  // namespace engine
