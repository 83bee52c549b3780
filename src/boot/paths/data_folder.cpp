/*
 * Claims a data folder for one process through a locked file and words the messages about it. The
 * constructor opens the file, tries the lock without waiting, reads the line a previous holder
 * left and only then writes its own. When the lock is taken, the same line names the holder in the
 * exception. Windows and the other systems have separate versions of these steps, with the same
 * order in both.
 */
#include "src/boot/paths/data_folder.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "engine/platform/platform.h"
#include "engine/platform/utf8_path.h"
#include "src/boot/paths/util.h"
#include "src/diag/log_files.h"

namespace Ambrel {
namespace {

namespace fs = std::filesystem;

// "process 1234 (/usr/bin/ambrel)": what the lock file says of its holder.
std::string thisProcess() {
#ifdef _WIN32
    wchar_t exe[MAX_PATH] = {};
    DWORD n = GetModuleFileNameW(nullptr, exe, MAX_PATH);
    return "process " + std::to_string(GetCurrentProcessId()) + " (" +
           engine::utf8FromPath(fs::path(std::wstring(exe, n))) + ")";
#else
    std::error_code ec;
    // Where this link does not exist, ec is set and the text is the process number alone.
    auto exe = fs::read_symlink("/proc/self/exe", ec);
    return "process " + std::to_string(::getpid()) +
           (ec ? std::string() : " (" + engine::utf8FromPath(exe) + ")");
#endif
}

// holder is empty when the other process has the lock but has not written its line yet, or when
// the line could not be read.
std::string inUse(const std::string& folder, const std::string& holder) {
    return "the data folder " + folder + " is in use by another player (" +
           (holder.empty() ? std::string("a process that has not said which") : holder) +
           "); let that one end, or give this one a --data-dir of its own";
}

}  // namespace

#ifdef _WIN32

namespace {

// The lock covers a byte far past the holder's line, so other players can still read it.
constexpr DWORD kLockOffsetHigh = 1;

std::string readAll(HANDLE h) {
    std::string text(256, '\0');
    // A zeroed OVERLAPPED reads from offset 0 wherever the file pointer stands; a line over 256
    // bytes is cut.
    OVERLAPPED at{};
    DWORD got = 0;
    if (!ReadFile(h, text.data(), DWORD(text.size()), &got, &at)) got = 0;
    text.resize(got);
    return text;
}

void writeAll(HANDLE h, const std::string& text) {
    OVERLAPPED at{};
    DWORD put = 0;
    WriteFile(h, text.data(), DWORD(text.size()), &put, &at);
    LARGE_INTEGER end{};
    // Cuts the file to the new text, so no tail of a longer old line stays; an empty text leaves
    // an empty file.
    end.QuadPart = LONGLONG(text.size());
    SetFilePointerEx(h, end, nullptr, FILE_BEGIN);
    SetEndOfFile(h);
}

}  // namespace

DataFolderLock::DataFolderLock(const std::string& folder) {
    fs::path dir = engine::pathFromUtf8(folder);
    fs::create_directories(dir);
    path_ = engine::utf8FromPath(dir / kFileName);
    // Sharing both ways lets a second player open the file and read who holds it.
    HANDLE h = CreateFileW((dir / kFileName).c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        throw std::runtime_error("cannot open " + path_ + " (system error " +
                                 std::to_string(GetLastError()) + ")");
    OVERLAPPED at{};
    // High part 1 puts the locked byte at offset 4294967296; Windows allows locks past the end of
    // a file.
    at.OffsetHigh = kLockOffsetHigh;
    if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        std::string holder = readAll(h);
        CloseHandle(h);
        throw std::runtime_error(inUse(folder, holder));
    }
    // Must be read before writeAll replaces it. Text still here means the last holder did not
    // empty the file.
    takenOver_ = readAll(h);
    writeAll(h, thisProcess());
    handle_ = h;
}

DataFolderLock::~DataFolderLock() {
    auto h = static_cast<HANDLE>(handle_);
    // Emptied while the lock is still held; later it could wipe the next holder's line.
    writeAll(h, "");
    OVERLAPPED at{};
    at.OffsetHigh = kLockOffsetHigh;
    UnlockFileEx(h, 0, 1, 0, &at);
    CloseHandle(h);
}

#else

namespace {

std::string readAll(int fd) {
    std::string text(256, '\0');
    ssize_t got = ::pread(fd, text.data(), text.size(), 0);
    text.resize(got > 0 ? std::size_t(got) : 0);
    return text;
}

void writeAll(int fd, const std::string& text) {
    if (::ftruncate(fd, 0) != 0) return;
    // The holder's line is only a courtesy to the next player: a short write costs nothing.
    [[maybe_unused]] ssize_t put = ::pwrite(fd, text.data(), text.size(), 0);
}

}  // namespace

DataFolderLock::DataFolderLock(const std::string& folder) {
    fs::path dir = engine::pathFromUtf8(folder);
    fs::create_directories(dir);
    path_ = engine::utf8FromPath(dir / kFileName);
    // O_CLOEXEC matters because a flock lock belongs to the open file: a child program that
    // inherited it would keep the folder claimed after this process ends.
    int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("cannot open " + path_ + ": " + std::strerror(errno));
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved at once, since the read and the close below may change errno.
        int error = errno;
        std::string holder = readAll(fd);
        ::close(fd);
        if (error != EWOULDBLOCK)
            throw std::runtime_error("cannot lock " + path_ + ": " + std::strerror(error));
        throw std::runtime_error(inUse(folder, holder));
    }
    takenOver_ = readAll(fd);
    writeAll(fd, thisProcess());
    fd_ = fd;
}

DataFolderLock::~DataFolderLock() {
    writeAll(fd_, "");
    ::close(fd_);  // lets the lock go
}

#endif

std::string writablePlacesLine(const std::string& version) {
    const auto& p = engine::platform();
    // Uses dataPathFor, not Util::DataPath, so printing this line does not fix the cached path.
    return "ambrel: data folder " + p.writableDataDir + ": game files in " + dataPathFor(version) +
           ", log files in " + logDirectoryFor(p);
}

}  // namespace Ambrel
