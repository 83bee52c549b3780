#pragma once
// MD5 digests of bytes and of files (file checks and the scripts' md5 helpers).
#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace engine {

using Md5Digest = std::array<std::uint8_t, 16>;

Md5Digest md5(std::span<const std::uint8_t> bytes);
Md5Digest md5(std::string_view bytes);
// Reads the file in pieces. Throws IoError: NotFound for a missing file, Read for any other
// failure to open or read it, the text naming the file and the operating system's reason.
Md5Digest md5File(const std::filesystem::path& file);

// 32 lower-case hexadecimal digits, two per byte in order.
std::string toHex(const Md5Digest& digest);

}  // namespace engine
