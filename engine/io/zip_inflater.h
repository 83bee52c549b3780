#pragma once
// Inflating a zip entry whole: its stored bytes, read out of the archive at once, decompressed
// in one call into a buffer of the size the archive declares. About twice as fast as streaming
// the entry through its archive, and any thread may do it, while reading the stored bytes stays
// with the archive's thread. The entry is checked as its stream checks it: a broken stream,
// more or fewer bytes than declared, or a wrong CRC throws IoError(DamagedEntry) naming the
// archive and the entry. What the buffer holds then is not the entry.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct libdeflate_decompressor;

namespace engine {

// One entry as the archive stores it, filled by ZipArchive::readStored.
struct ZipStoredEntry {
    std::string archivePath;
    std::string name;
    int method = 0;           // the zip method number: 0 stored, 8 deflated
    std::uint32_t crc = 0;    // of the decompressed bytes
    std::uint64_t size = 0;   // decompressed, as declared
    std::vector<char> bytes;  // compressed; its capacity is kept from entry to entry
};

// One a thread: it keeps the decompressor's tables between entries.
class ZipInflater {
  public:
    ZipInflater();
    ~ZipInflater();
    ZipInflater(const ZipInflater&) = delete;
    ZipInflater& operator=(const ZipInflater&) = delete;

    // Stored and deflated entries; the others go through ZipArchive::open.
    static bool handles(int method);
    // Fills `out`, exactly entry.size bytes, with the entry's data.
    void inflate(const ZipStoredEntry& entry, std::span<char> out);

  private:
    libdeflate_decompressor* decompressor_ = nullptr;
};

}  // namespace engine
