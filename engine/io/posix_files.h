#pragma once
// The POSIX file calls the io code makes, on Windows' C runtime as well, where they take the
// path's wide form: its narrow calls read a name in the legacy code page, not as UTF-8. The
// flags Windows lacks are made to mean the nearest thing there.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>

#ifdef _WIN32
#include <io.h>

#include <cwctype>
#include <string>
#endif

#ifdef _WIN32
// Every descriptor here is opened with O_CLOEXEC, so on Windows that flag also makes it binary:
// the default text mode would turn "\r\n" into "\n" and end the file at the first Ctrl-Z.
#define O_CLOEXEC (_O_NOINHERIT | _O_BINARY)
// No terminals or FIFOs stand behind a path that the C runtime opens.
#define O_NOCTTY 0
#define O_NONBLOCK 0
#define S_ISSOCK(m) 0
#endif

namespace engine::files {

#ifdef _WIN32
using Status = struct _stat64;

// Windows makes these names devices in every folder, with any extension ("C:\x\nul.txt" is
// the null device), and its C runtime reports them missing rather than as devices. Looked at
// by name, so that nothing opens a port or the console to find out.
inline bool isDeviceName(const std::filesystem::path& path) {
    const std::wstring& full = path.native();
    if (full.starts_with(L"\\\\.\\")) return true;  // the device namespace itself
    std::wstring name = path.filename().native();
    if (auto dot = name.find_first_of(L".:"); dot != std::wstring::npos) name.resize(dot);
    while (!name.empty() && name.back() == L' ') name.pop_back();
    for (auto& c : name) c = wchar_t(std::towupper(c));
    if (name == L"CON" || name == L"PRN" || name == L"AUX" || name == L"NUL" || name == L"CONIN$" ||
        name == L"CONOUT$")
        return true;
    return name.size() == 4 && (name.starts_with(L"COM") || name.starts_with(L"LPT")) &&
           name[3] >= L'1' && name[3] <= L'9';
}

inline int statPath(const std::filesystem::path& path, Status& st) {
    if (isDeviceName(path)) {
        st = Status{};
        st.st_mode = _S_IFCHR;
        return 0;
    }
    return ::_wstat64(path.c_str(), &st);
}
inline int statDescriptor(int fd, Status& st) {
    return ::_fstat64(fd, &st);
}
inline int openPath(const std::filesystem::path& path, int flags, int mode = 0) {
    return ::_wopen(path.c_str(), flags, mode);
}
inline int removePath(const std::filesystem::path& path) {
    return ::_wunlink(path.c_str());
}
// Cuts or extends the file to `size` and puts the write position at its end; 0 or -1.
inline int resizeDescriptor(int fd, std::int64_t size) {
    if (::_chsize_s(fd, size) != 0) return -1;
    return ::_lseeki64(fd, size, SEEK_SET) < 0 ? -1 : 0;
}
// `mode` is ASCII ("wb", "rb").
inline std::FILE* openStdio(const std::filesystem::path& path, const char* mode) {
    const std::wstring wideMode(mode, mode + std::char_traits<char>::length(mode));
    return ::_wfopen(path.c_str(), wideMode.c_str());
}
#else
using Status = struct stat;

inline int statPath(const std::filesystem::path& path, Status& st) {
    return ::stat(path.c_str(), &st);
}
inline int statDescriptor(int fd, Status& st) {
    return ::fstat(fd, &st);
}
inline int openPath(const std::filesystem::path& path, int flags, int mode = 0) {
    return ::open(path.c_str(), flags, mode);
}
inline int removePath(const std::filesystem::path& path) {
    return ::unlink(path.c_str());
}
inline int resizeDescriptor(int fd, std::int64_t size) {
    if (::ftruncate(fd, off_t(size)) != 0) return -1;
    return ::lseek(fd, off_t(size), SEEK_SET) < 0 ? -1 : 0;
}
inline std::FILE* openStdio(const std::filesystem::path& path, const char* mode) {
    return std::fopen(path.c_str(), mode);
}
#endif

}  // namespace engine::files
