#include "engine/io/zip_archive.h"

#include <zip.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <utility>

#include "engine/io/bounds.h"
#include "engine/io/error.h"
#include "engine/io/posix_files.h"
#include "engine/platform/utf8_path.h"

namespace engine {
namespace {

std::string zipErrorText(int code) {
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    std::string s = zip_error_strerror(&e);
    zip_error_fini(&e);
    return s;
}

bool startsWithLocalHeader(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    char sig[4] = {};
    return in.read(sig, 4) && std::memcmp(sig, "PK\x03\x04", 4) == 0;
}

[[noreturn]] void throwOpenError(int err, const std::filesystem::path& path,
                                 const std::string& name) {
    switch (err) {
        case ZIP_ER_NOENT:
            throw IoError(IoErrorKind::NotFound, "no such zip archive: " + name);
        case ZIP_ER_NOZIP:
            if (startsWithLocalHeader(path))
                throw IoError(IoErrorKind::NotZip,
                              "damaged zip archive (cut short, no central directory): " + name);
            throw IoError(IoErrorKind::NotZip, "not a zip archive: " + name);
        case ZIP_ER_INCONS:
            throw IoError(IoErrorKind::NotZip, "damaged zip archive (inconsistent): " + name);
        default:
            throw IoError(IoErrorKind::Read,
                          "cannot open zip archive " + name + ": " + zipErrorText(err) +
                              (errno ? std::string(" (") + std::strerror(errno) + ")" : ""));
    }
}

// The whole file, or none when it cannot be read whole (it then goes through libzip's own
// reading, which reports what is wrong).
std::shared_ptr<std::vector<char>> readWhole(const std::filesystem::path& path) {
    const int fd = files::openPath(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    files::Status st{};
    std::shared_ptr<std::vector<char>> bytes;
    if (files::statDescriptor(fd, st) == 0 && std::uint64_t(st.st_size) <= kInMemoryBound) {
        bytes = std::make_shared<std::vector<char>>(std::size_t(st.st_size));
        std::size_t got = 0;
        while (got < bytes->size()) {
            const auto n = ::read(fd, bytes->data() + got, unsigned(bytes->size() - got));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += std::size_t(n);
        }
        if (got != bytes->size()) bytes.reset();
    }
    ::close(fd);
    return bytes;
}

// libzip's reason, which the archive keeps until it is cleared.
[[noreturn]] void cannotOpenEntry(zip_t* archive, const std::string& entry,
                                  const std::string& path) {
    const std::string why = zip_error_strerror(zip_get_error(archive));
    zip_error_clear(archive);
    throw IoError(IoErrorKind::DamagedEntry,
                  "cannot read entry \"" + entry + "\" of zip archive " + path + ": " + why);
}

}  // namespace

// --- archive ------------------------------------------------------------------------------

ZipArchive::ZipArchive(const std::filesystem::path& path, ZipHolding holding)
    : path_(utf8FromPath(path)) {
    files::Status st{};
    if (files::statPath(path, st) != 0)
        throw IoError(IoErrorKind::NotFound, "no such zip archive: " + path_);
    // Opening a FIFO would wait for a writer, and a device is no archive either.
    if (!S_ISREG(st.st_mode))
        throw IoError(IoErrorKind::NotAFile,
                      std::string("not a zip archive (") +
                          (S_ISDIR(st.st_mode) ? "a directory" : "not a regular file") +
                          "): " + path_);
    // libzip opens an empty file as an empty archive; for a reader it is no archive at all.
    if (st.st_size == 0)
        throw IoError(IoErrorKind::NotZip, "not a zip archive (an empty file): " + path_);

    zip_t* z = nullptr;
    std::shared_ptr<std::vector<char>> held;
    if (holding == ZipHolding::Memory && std::uint64_t(st.st_size) <= kInMemoryBound)
        held = readWhole(path);
    if (held) {
        // The buffer outlives the archive: the archive's deleter keeps it.
        zip_error_t e;
        zip_error_init(&e);
        errno = 0;
        zip_source_t* source = zip_source_buffer_create(held->data(), held->size(), 0, &e);
        if (source) {
            z = zip_open_from_source(source, ZIP_RDONLY, &e);
            if (!z) zip_source_free(source);
        }
        const int err = zip_error_code_zip(&e);
        zip_error_fini(&e);
        if (!z) throwOpenError(err, path, path_);
    } else {
        // libzip takes the name as UTF-8 on Windows, and as its bytes elsewhere: path_ either way.
        int err = 0;
        z = zip_open(path_.c_str(), ZIP_RDONLY, &err);
        if (!z) throwOpenError(err, path, path_);
    }
    zip_ = std::shared_ptr<zip>(z, [held](zip_t* a) { zip_discard(a); });
    const zip_int64_t n = zip_get_num_entries(z, 0);
    count_ = n > 0 ? static_cast<std::size_t>(n) : 0;
}

ZipEntryInfo ZipArchive::entry(std::size_t index) const {
    zip_stat_t st;
    zip_stat_init(&st);
    if (index >= count_ || zip_stat_index(zip_.get(), index, 0, &st) != 0)
        throw IoError(IoErrorKind::NotFound,
                      "no entry #" + std::to_string(index) + " in zip archive " + path_);
    ZipEntryInfo info;
    info.index = index;
    if (const char* name = zip_get_name(zip_.get(), index, ZIP_FL_ENC_GUESS)) info.name = name;
    if (st.valid & ZIP_STAT_SIZE) info.size = st.size;
    if (st.valid & ZIP_STAT_COMP_SIZE) info.compressedSize = st.comp_size;
    return info;
}

std::optional<std::size_t> ZipArchive::find(std::string_view name) const {
    const std::string n(name);
    const zip_int64_t i = zip_name_locate(zip_.get(), n.c_str(), ZIP_FL_ENC_GUESS);
    if (i < 0) return std::nullopt;
    return static_cast<std::size_t>(i);
}

ZipEntryStream ZipArchive::open(std::size_t index) const {
    ZipEntryInfo info = entry(index);
    zip_file_t* f = zip_fopen_index(zip_.get(), index, 0);
    if (!f) cannotOpenEntry(zip_.get(), info.name, path_);
    return ZipEntryStream(zip_, f, path_, std::move(info.name), info.size);
}

bool ZipArchive::readStored(std::size_t index, ZipStoredEntry& out) const {
    zip_stat_t st;
    zip_stat_init(&st);
    if (index >= count_ || zip_stat_index(zip_.get(), index, 0, &st) != 0)
        throw IoError(IoErrorKind::NotFound,
                      "no entry #" + std::to_string(index) + " in zip archive " + path_);
    const zip_uint64_t needed = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD |
                                ZIP_STAT_CRC | ZIP_STAT_ENCRYPTION_METHOD;
    if ((st.valid & needed) != needed || st.encryption_method != ZIP_EM_NONE ||
        !ZipInflater::handles(st.comp_method))
        return false;
    out.archivePath = path_;
    out.name = st.name ? st.name : "";
    out.method = st.comp_method;
    out.crc = st.crc;
    out.size = st.size;
    out.bytes.resize(st.comp_size);
    zip_file_t* f = zip_fopen_index(zip_.get(), index, ZIP_FL_COMPRESSED);
    if (!f) cannotOpenEntry(zip_.get(), out.name, path_);
    std::uint64_t got = 0;
    std::string why;
    while (got < st.comp_size) {
        const zip_int64_t n = zip_fread(f, out.bytes.data() + got, st.comp_size - got);
        if (n < 0) why = zip_error_strerror(zip_file_get_error(f));
        if (n <= 0) break;
        got += std::uint64_t(n);
    }
    zip_fclose(f);
    if (got != st.comp_size)
        throw IoError(IoErrorKind::DamagedEntry,
                      "damaged entry \"" + out.name + "\" in zip archive " + path_ + ": " +
                          (why.empty() ? "its data is cut off" : why) + " after " +
                          std::to_string(got) + " of " + std::to_string(st.comp_size) +
                          " stored bytes");
    return true;
}

std::vector<std::uint8_t> ZipArchive::readAll(std::size_t index) const {
    ZipStoredEntry stored;
    if (readStored(index, stored)) {
        std::vector<std::uint8_t> out(static_cast<std::size_t>(stored.size));
        ZipInflater().inflate(stored,
                              std::span<char>(reinterpret_cast<char*>(out.data()), out.size()));
        return out;
    }
    ZipEntryStream s = open(index);
    std::vector<std::uint8_t> out;
    out.reserve(static_cast<std::size_t>(entry(index).size));
    std::uint8_t buf[64 * 1024];
    while (const std::size_t n = s.read(std::span<std::uint8_t>(buf)))
        out.insert(out.end(), buf, buf + n);
    return out;
}

// --- entry stream -------------------------------------------------------------------------

ZipEntryStream::ZipEntryStream(std::shared_ptr<zip> archive, zip_file* file,
                               std::string archivePath, std::string name, std::uint64_t size)
    : archive_(std::move(archive)),
      file_(file),
      archivePath_(std::move(archivePath)),
      name_(std::move(name)),
      expected_(size) {}

ZipEntryStream::ZipEntryStream(ZipEntryStream&& o) noexcept
    : archive_(std::move(o.archive_)),
      file_(std::exchange(o.file_, nullptr)),
      archivePath_(std::move(o.archivePath_)),
      name_(std::move(o.name_)),
      expected_(o.expected_),
      delivered_(o.delivered_),
      ended_(o.ended_) {}

ZipEntryStream& ZipEntryStream::operator=(ZipEntryStream&& o) noexcept {
    if (this != &o) {
        close();
        archive_ = std::move(o.archive_);
        file_ = std::exchange(o.file_, nullptr);
        archivePath_ = std::move(o.archivePath_);
        name_ = std::move(o.name_);
        expected_ = o.expected_;
        delivered_ = o.delivered_;
        ended_ = o.ended_;
    }
    return *this;
}

ZipEntryStream::~ZipEntryStream() {
    close();
}

void ZipEntryStream::close() {
    if (file_) zip_fclose(file_);
    file_ = nullptr;
}

void ZipEntryStream::fail(const std::string& why) {
    close();
    ended_ = true;
    throw IoError(IoErrorKind::DamagedEntry,
                  "damaged entry \"" + name_ + "\" in zip archive " + archivePath_ + ": " + why);
}

std::size_t ZipEntryStream::read(std::span<char> buffer) {
    if (ended_ || buffer.empty()) return 0;
    if (!file_) fail("the stream was closed");
    const zip_int64_t n = zip_fread(file_, buffer.data(), buffer.size());
    if (n < 0)
        fail(std::string(zip_error_strerror(zip_file_get_error(file_))) + " after " +
             std::to_string(delivered_) + " of " + std::to_string(expected_) + " bytes");
    if (n == 0) {
        // The CRC layer compares sizes too, but a stored entry whose data runs into the next
        // header can still come up short; check against the central directory once more.
        if (delivered_ != expected_)
            fail("got " + std::to_string(delivered_) + " of " + std::to_string(expected_) +
                 " bytes");
        ended_ = true;
        close();
        return 0;
    }
    delivered_ += static_cast<std::uint64_t>(n);
    if (delivered_ > expected_) fail("more data than the archive declares");
    return static_cast<std::size_t>(n);
}

std::size_t ZipEntryStream::read(std::span<std::uint8_t> buffer) {
    return read(std::span<char>(reinterpret_cast<char*>(buffer.data()), buffer.size()));
}

}  // namespace engine
