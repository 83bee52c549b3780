/*
 * Opens regular files for reading and reports failures as an IoError naming the file. ReadableFile
 * checks the type by name, opens without blocking, then checks the descriptor it got. readFile
 * loops over its read to fill one vector under a byte bound, and readTextFile decodes that vector.
 */
#include "engine/io/file.h"

#include <cerrno>
#include <cstring>
#include <system_error>

#include "engine/io/encoding.h"
#include "engine/io/error.h"
#include "engine/io/posix_files.h"
#include "engine/platform/utf8_path.h"

namespace engine {
namespace {

const char* typeName(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

[[noreturn]] void notAFile(mode_t mode, const std::string& name) {
    throw IoError(IoErrorKind::NotAFile,
                  std::string("is ") + typeName(mode) + ", not a file: " + name);
}

std::string tooLarge(std::uint64_t maxBytes, const std::string& name) {
    return "larger than the " + std::to_string(maxBytes) +
           " bytes a read into memory may hold: " + name;
}

}  // namespace

ReadableFile::ReadableFile(const std::filesystem::path& path) : path_(utf8FromPath(path)) {
    // The type is looked at before the open: opening a FIFO waits for a writer, and opening a
    // device may do something of its own.
    files::Status st{};
    if (files::statPath(path, st) != 0) {
        // Saved before the message is built, since the string work may change errno.
        const int e = errno;
        if (e == ENOENT || e == ENOTDIR)
            throw IoError(IoErrorKind::NotFound, "file not found: " + path_);
        throw IoError(IoErrorKind::Read, "cannot open file " + path_ + ": " + std::strerror(e));
    }
    if (!S_ISREG(st.st_mode)) notAFile(st.st_mode, path_);
    // Non-blocking all the same, and looked at again, in case the name was swapped meanwhile.
    fd_ = files::openPath(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd_ < 0) {
        const int e = errno;
        if (e == ENOENT) throw IoError(IoErrorKind::NotFound, "file not found: " + path_);
        throw IoError(IoErrorKind::Read, "cannot open file " + path_ + ": " + std::strerror(e));
    }
    // The descriptor is closed by hand here, because the destructor does not run when the
    // constructor throws.
    if (files::statDescriptor(fd_, st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd_);
        fd_ = -1;
        notAFile(st.st_mode, path_);
    }
    size_ = static_cast<std::uint64_t>(st.st_size);
}

ReadableFile::~ReadableFile() {
    if (fd_ >= 0) ::close(fd_);
}

// May return fewer bytes than asked for, so a caller loops until 0. An empty buffer also gives 0,
// which looks like the end of the file. A read interrupted by a signal is tried again.
std::size_t ReadableFile::read(std::span<char> buffer) {
    for (;;) {
        const ssize_t n = ::read(fd_, buffer.data(), buffer.size());
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno == EINTR) continue;
        throw IoError(IoErrorKind::Read, "cannot read file " + path_ + ": " + std::strerror(errno));
    }
}

std::vector<std::uint8_t> readFile(const std::filesystem::path& path, std::uint64_t maxBytes) {
    ReadableFile f(path);
    if (f.size() > maxBytes) throw IoError(IoErrorKind::TooLarge, tooLarge(maxBytes, f.path()));
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(f.size()));
    std::size_t have = 0;
    for (;;) {
        // Reads go straight into the vector; it grows only for a file that grew since the open.
        if (have == bytes.size()) {
            // One spare byte tells an exact fit from an overrun: with maxBytes 100, a file of 100
            // bytes reads 0 here and passes, while a 101st byte throws.
            if (bytes.size() >= maxBytes) {
                char probe;
                if (f.read(std::span<char>(&probe, 1)) == 0) break;
                throw IoError(IoErrorKind::TooLarge, tooLarge(maxBytes, f.path()));
            }
            // Room is needed even to see the end of the file. A 10-byte file under a large bound
            // fills its 10 bytes, grows to 65546, reads 0 and is cut back to 10 below.
            bytes.resize(std::min<std::uint64_t>(maxBytes, bytes.size() + 64 * 1024));
        }
        const std::size_t n = f.read(
            std::span<char>(reinterpret_cast<char*>(bytes.data()) + have, bytes.size() - have));
        if (n == 0) break;
        have += n;
    }
    bytes.resize(have);
    return bytes;
}

std::string readTextFile(const std::filesystem::path& path, std::uint64_t maxBytes) {
    return decodeText(readFile(path, maxBytes));
}

}  // namespace engine
