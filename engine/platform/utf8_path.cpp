/*
 * Converts between UTF-8 text and file system paths, with one implementation for Windows and one
 * for the other systems. On Windows each conversion calls the system twice, first to measure and
 * then to fill a string of that size. Elsewhere the bytes pass through unchanged.
 */
#include "engine/platform/utf8_path.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

namespace engine {

#ifdef _WIN32
// The system's own converters: they take any input, where the standard library's would throw.
std::filesystem::path pathFromUtf8(std::string_view utf8) {
    // The converter rejects a length of zero, so empty text is answered before it is called.
    if (utf8.empty()) return {};
    // The length is passed explicitly, so n counts no terminator: the three bytes of U+4E2D give n
    // = 1.
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring wide(std::size_t(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), wide.data(), n);
    return std::filesystem::path(std::move(wide));
}

std::string utf8FromPath(const std::filesystem::path& path) {
    const std::wstring& wide = path.native();
    if (wide.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), nullptr, 0,
                                      nullptr, nullptr);
    std::string utf8(std::size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), utf8.data(), n, nullptr,
                        nullptr);
    return utf8;
}

std::string genericUtf8FromPath(const std::filesystem::path& path) {
    return utf8FromPath(std::filesystem::path(path.generic_wstring()));
}
#else
std::filesystem::path pathFromUtf8(std::string_view utf8) {
    return std::filesystem::path(std::string(utf8));
}

std::string utf8FromPath(const std::filesystem::path& path) {
    // The native form is already a byte string here.
    return path.native();
}

std::string genericUtf8FromPath(const std::filesystem::path& path) {
    return path.generic_string();
}
#endif

}  // namespace engine
