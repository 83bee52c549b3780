#pragma once
// Whole-file reads and writes for setting up and checking what the code under test left on disk.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace testing_support {

// The bytes of `p`; empty when it cannot be read, so that a missing file shows as a mismatch
// in the expectation that read it rather than as an exception far from it.
inline std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::vector<std::uint8_t> readBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes `content` to `p`, making the folders above it first.
inline void writeFile(const std::filesystem::path& p, const std::string& content) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
}

// `text`, or `p`, as a Lua string literal. A long bracket takes a Windows path's backslashes as
// they are, where a quoted string would read them as escapes.
inline std::string luaString(const std::string& text) {
    return "[==[" + text + "]==]";
}
inline std::string luaPath(const std::filesystem::path& p) {
    const std::u8string text = p.u8string();
    return luaString(std::string(text.begin(), text.end()));
}

}  // namespace testing_support
