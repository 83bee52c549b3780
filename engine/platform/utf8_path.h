#pragma once
// Paths from and to the UTF-8 text that scripts, packages, logs and error texts carry.
//
// A std::string handed to std::filesystem::path (or to a narrow open call) is read in the
// system's narrow code page: UTF-8 on Linux and Android, but a legacy code page on Windows,
// where a Chinese file name from a game package would then name some other file, or none. So
// every conversion between text and a path goes through this pair, and every file call on
// Windows takes the path's wide form.
#include <filesystem>
#include <string>
#include <string_view>

namespace engine {

// Bytes that are no UTF-8 become U+FFFD on Windows (its names are UTF-16); elsewhere a name is
// its bytes, as the file system takes them.
std::filesystem::path pathFromUtf8(std::string_view utf8);
// The path as UTF-8, with the separators it holds. Never throws for a name the system gave:
// an unpaired UTF-16 surrogate of a Windows name becomes U+FFFD.
std::string utf8FromPath(const std::filesystem::path& path);
// The same with '/' between its parts on every system, for names that are compared or shown
// the same everywhere (a release's file list, a folder handed to scripts).
std::string genericUtf8FromPath(const std::filesystem::path& path);

}  // namespace engine
