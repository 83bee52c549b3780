#include "src/provision/unpack.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "engine/core/log.h"
#include "engine/io/zip_archive.h"
#include "src/provision/archive_paths.h"

namespace fs = std::filesystem;

namespace Ambrel {

void unpackArchive(const std::string& zipFilePath, const std::string& unZipDir) {
    engine::ZipArchive archive(zipFilePath);
    std::vector<std::uint8_t> buffer(2048);
    for (std::size_t i = 0; i < archive.entryCount(); ++i) {
        const std::string name = archive.entry(i).name;
        if (!isSafeEntryName(name)) {
            engine::messageLog::warning("skipped archive entry outside the folder: " + name);
            continue;
        }
        auto slash = name.rfind('/');
        std::string dir = slash == std::string::npos ? "" : name.substr(0, slash);
        std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
        if (!dir.empty()) fs::create_directories(unZipDir + dir);
        if (file.empty()) continue;
        std::string target = unZipDir + name;
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        if (!out) throw std::runtime_error("cannot write " + target);
        try {
            auto stream = archive.open(i);
            for (;;) {
                std::size_t n = stream.read(buffer);
                if (n == 0) break;
                out.write(reinterpret_cast<const char*>(buffer.data()), std::streamsize(n));
                if (!out) throw std::runtime_error("cannot write " + target);
            }
        } catch (...) {
            // A damaged entry must not stay behind half written: the next start would take a
            // truncated script for an unpacked one.
            out.close();
            std::error_code ec;
            fs::remove(target, ec);
            throw;
        }
    }
}

}  // namespace Ambrel
