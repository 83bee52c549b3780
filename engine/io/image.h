#pragma once
// A decoded picture, as a fetch hands it over: the graphics layer uploads it as a texture.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace engine {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // width * height * 4 bytes, top row first

    bool empty() const { return width == 0 || height == 0; }
};

// JPEG or PNG (what the decoder reads) to RGBA. An empty image when the bytes are no picture
// it can read; `error`, when given, then gets the reason.
Image decodeImage(std::span<const std::uint8_t> bytes, std::string* error = nullptr);

}  // namespace engine
