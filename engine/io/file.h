#pragma once
// Whole-file reads and file reads in pieces, with the errors of the I/O facilities (a fetch of
// a path, the scripts' file helpers, digests). Only regular files are read: a directory, a
// FIFO, a device or a socket is refused by its type before anything opens it, so that a FIFO
// cannot block the caller and /dev/zero cannot fill its memory.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "engine/io/bounds.h"

namespace engine {

// A regular file open for reading.
class ReadableFile {
  public:
    // Throws IoError: NotFound for a missing file, NotAFile for anything but a regular file,
    // Read when it cannot be opened. Every text names the file.
    explicit ReadableFile(const std::filesystem::path& path);
    ~ReadableFile();
    ReadableFile(const ReadableFile&) = delete;
    ReadableFile& operator=(const ReadableFile&) = delete;

    // The size when it was opened.
    std::uint64_t size() const { return size_; }
    // Bytes placed in `buffer`; 0 at the end. Throws IoError(Read).
    std::size_t read(std::span<char> buffer);
    const std::string& path() const { return path_; }

  private:
    std::string path_;
    int fd_ = -1;
    std::uint64_t size_ = 0;
};

// The whole file. Throws IoError as ReadableFile does, and TooLarge when it holds more than
// `maxBytes` (also when it grows past them while being read).
std::vector<std::uint8_t> readFile(const std::filesystem::path& path,
                                   std::uint64_t maxBytes = kInMemoryBound);
// The file decoded as text: a byte-order mark selects UTF-8 or UTF-16, otherwise UTF-8;
// malformed bytes become U+FFFD.
std::string readTextFile(const std::filesystem::path& path,
                         std::uint64_t maxBytes = kInMemoryBound);

}  // namespace engine
