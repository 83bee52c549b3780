#include "engine/io/zip_inflater.h"

#include <libdeflate.h>

#include <cstring>
#include <new>

#include "engine/io/error.h"

namespace engine {
namespace {

constexpr int kStored = 0;
constexpr int kDeflated = 8;

[[noreturn]] void damaged(const ZipStoredEntry& entry, const std::string& why) {
    throw IoError(
        IoErrorKind::DamagedEntry,
        "damaged entry \"" + entry.name + "\" in zip archive " + entry.archivePath + ": " + why);
}

std::string sizes(std::size_t got, std::uint64_t declared) {
    return "got " + std::to_string(got) + " of " + std::to_string(declared) + " bytes";
}

}  // namespace

ZipInflater::ZipInflater() : decompressor_(libdeflate_alloc_decompressor()) {
    if (!decompressor_) throw std::bad_alloc();
}

ZipInflater::~ZipInflater() {
    libdeflate_free_decompressor(decompressor_);
}

bool ZipInflater::handles(int method) {
    return method == kStored || method == kDeflated;
}

void ZipInflater::inflate(const ZipStoredEntry& entry, std::span<char> out) {
    if (out.size() != entry.size) damaged(entry, "the buffer does not fit the declared size");
    const std::vector<char>& in = entry.bytes;
    if (entry.method == kStored) {
        if (in.size() != out.size()) damaged(entry, sizes(in.size(), entry.size));
        if (!in.empty()) std::memcpy(out.data(), in.data(), in.size());
    } else if (entry.method == kDeflated) {
        // A zero-sized buffer still needs an address for the decompressor to hold.
        char none = 0;
        char* to = out.empty() ? &none : out.data();
        std::size_t got = 0;
        switch (libdeflate_deflate_decompress(decompressor_, in.data(), in.size(), to, out.size(),
                                              &got)) {
            case LIBDEFLATE_SUCCESS:
                if (got != out.size()) damaged(entry, sizes(got, entry.size));
                break;
            case LIBDEFLATE_INSUFFICIENT_SPACE:
                damaged(entry, "more data than the archive declares");
            case LIBDEFLATE_SHORT_OUTPUT:
                damaged(entry, sizes(got, entry.size));
            default:
                damaged(entry, "broken or cut-off deflate data");
        }
    } else {
        damaged(entry,
                "compression method " + std::to_string(entry.method) + " is not inflated whole");
    }
    if (libdeflate_crc32(0, out.data(), out.size()) != entry.crc) damaged(entry, "CRC error");
}

}  // namespace engine
