#pragma once
// Reading zip archives: game script archives, downloaded archives and the application package
// of a simulated Android run. Main thread only (one archive is not shared between threads).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/io/zip_inflater.h"

struct zip;
struct zip_file;

namespace engine {

struct ZipEntryInfo {
    std::size_t index = 0;
    std::string name;        // as stored, "/" separated, UTF-8
    std::uint64_t size = 0;  // decompressed
    std::uint64_t compressedSize = 0;
    bool isDirectory() const { return !name.empty() && name.back() == '/'; }
};

// The decompressed data of one entry, read through the caller's buffer. A damaged entry (bad
// CRC, cut-off data, unsupported method) throws IoError(DamagedEntry) from the read that finds
// it; a bad CRC shows only once all bytes were delivered, so the caller decides what to do with
// what it already wrote. Keeps its archive open while it lives.
class ZipEntryStream {
  public:
    ZipEntryStream(ZipEntryStream&&) noexcept;
    ZipEntryStream& operator=(ZipEntryStream&&) noexcept;
    ~ZipEntryStream();

    // Bytes placed in `buffer`; 0 at the end of the entry.
    std::size_t read(std::span<char> buffer);
    std::size_t read(std::span<std::uint8_t> buffer);
    const std::string& name() const { return name_; }

  private:
    friend class ZipArchive;
    ZipEntryStream(std::shared_ptr<zip> archive, zip_file* file, std::string archivePath,
                   std::string name, std::uint64_t size);
    [[noreturn]] void fail(const std::string& why);
    void close();

    std::shared_ptr<zip> archive_;
    zip_file* file_ = nullptr;
    std::string archivePath_;
    std::string name_;
    std::uint64_t expected_ = 0;
    std::uint64_t delivered_ = 0;
    bool ended_ = false;
};

// Where an open archive reads its entries from. Memory: an archive up to kInMemoryBound is read
// whole at opening, in one go, and each entry then costs a copy instead of seeks and reads of
// the file; for reading most of an archive once. A larger one is read from its file.
enum class ZipHolding { File, Memory };

class ZipArchive {
  public:
    // Throws IoError: NotFound when there is no such file, NotZip when it is not a zip archive
    // (an empty file, another format, or an archive cut short).
    explicit ZipArchive(const std::filesystem::path& path, ZipHolding holding = ZipHolding::File);

    const std::string& path() const { return path_; }
    // Entries in the order the archive stores them.
    std::size_t entryCount() const { return count_; }
    ZipEntryInfo entry(std::size_t index) const;
    std::optional<std::size_t> find(std::string_view name) const;
    ZipEntryStream open(std::size_t index) const;
    // The entry's compressed bytes into `out`, with what checks them, for a ZipInflater on any
    // thread. False, and nothing read, for an entry it cannot take: another method, or
    // encrypted; those are streamed through open(). Throws IoError(DamagedEntry) when the
    // stored bytes cannot be read whole.
    bool readStored(std::size_t index, ZipStoredEntry& out) const;
    // The whole entry at once (a jar: fetch).
    std::vector<std::uint8_t> readAll(std::size_t index) const;

  private:
    std::shared_ptr<zip> zip_;
    std::string path_;
    std::size_t count_ = 0;
};

}  // namespace engine
