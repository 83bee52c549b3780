#pragma once
// PNG files of images: screenshots and the pictures tests compare.
#include <filesystem>

#include "engine/io/image.h"

namespace engine {

// Throws std::runtime_error when the image is empty or the file cannot be written.
void writePng(const std::filesystem::path& file, const Image& image);

}  // namespace engine
