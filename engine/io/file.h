#pragma once
// Whole-file reads with the errors of the I/O facilities (a fetch of a path, the scripts' file
// helpers).
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace engine {

// Throws IoError: NotFound for a missing file, Read for a directory or a failed read; the
// text names the file.
std::vector<std::uint8_t> readFile(const std::filesystem::path& path);
// The file decoded as text: a byte-order mark selects UTF-8 or UTF-16, otherwise UTF-8;
// malformed bytes become U+FFFD.
std::string readTextFile(const std::filesystem::path& path);

}  // namespace engine
