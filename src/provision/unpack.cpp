#include "src/provision/unpack.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <unordered_set>
#include <vector>

#include "engine/core/log.h"
#include "engine/io/zip_archive.h"
#include "src/provision/archive_paths.h"

namespace fs = std::filesystem;

namespace Ambrel {
namespace {

// Bytes gathered before they go to the file: the entry is read 2048 bytes at a time, and a
// system call for each of those pieces would cost more than the inflating itself.
constexpr std::size_t kWriteBlock = 64 * 1024;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

std::runtime_error writeError(const std::string& target) {
    return std::runtime_error("cannot write " + target + ": " + std::strerror(errno));
}

}  // namespace

void unpackArchive(const std::string& zipFilePath, const std::string& unZipDir) {
    engine::ZipArchive archive(zipFilePath);
    std::vector<std::uint8_t> buffer(2048);
    std::vector<char> block(kWriteBlock);
    // Folders made during this unpacking: most entries share the folder of an earlier one.
    std::unordered_set<std::string> made;
    for (std::size_t i = 0; i < archive.entryCount(); ++i) {
        const std::string name = archive.entry(i).name;
        if (!isSafeEntryName(name)) {
            engine::messageLog::warning("skipped archive entry outside the folder: " + name);
            continue;
        }
        auto slash = name.rfind('/');
        std::string dir = slash == std::string::npos ? "" : name.substr(0, slash);
        std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
        if (!dir.empty() && made.insert(dir).second) fs::create_directories(unZipDir + dir);
        if (file.empty()) continue;
        std::string target = unZipDir + name;
        std::unique_ptr<std::FILE, FileCloser> out(std::fopen(target.c_str(), "wb"));
        if (!out) throw writeError(target);
        std::setvbuf(out.get(), block.data(), _IOFBF, block.size());
        try {
            auto stream = archive.open(i);
            for (;;) {
                std::size_t n = stream.read(buffer);
                if (n == 0) break;
                if (std::fwrite(buffer.data(), 1, n, out.get()) != n) throw writeError(target);
            }
            if (std::fclose(out.release()) != 0) throw writeError(target);
        } catch (...) {
            // A damaged entry must not stay behind half written: the next start would take a
            // truncated script for an unpacked one.
            out.reset();
            std::error_code ec;
            fs::remove(target, ec);
            throw;
        }
    }
}

}  // namespace Ambrel
