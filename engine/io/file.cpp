#include "engine/io/file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "engine/io/encoding.h"
#include "engine/io/error.h"

namespace engine {

std::vector<std::uint8_t> readFile(const std::filesystem::path& path) {
    const std::string name = path.string();
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec))
        throw IoError(IoErrorKind::Read, "is a directory, not a file: " + name);
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(name.c_str(), "rb"), &std::fclose);
    if (!f) {
        const int e = errno;
        if (e == ENOENT || e == ENOTDIR)
            throw IoError(IoErrorKind::NotFound, "file not found: " + name);
        throw IoError(IoErrorKind::Read, "cannot open file " + name + ": " + std::strerror(e));
    }
    std::vector<std::uint8_t> bytes;
    if (const auto size = std::filesystem::file_size(path, ec); !ec) bytes.reserve(size);
    std::uint8_t buf[64 * 1024];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f.get())) > 0)
        bytes.insert(bytes.end(), buf, buf + n);
    if (std::ferror(f.get()))
        throw IoError(IoErrorKind::Read, "cannot read file " + name + ": " + std::strerror(errno));
    return bytes;
}

std::string readTextFile(const std::filesystem::path& path) {
    return decodeText(readFile(path));
}

}  // namespace engine
