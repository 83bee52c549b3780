#include "engine/io/copy_over.h"

namespace engine {

namespace fs = std::filesystem;

void copyFileOver(const fs::path& source, const fs::path& target, std::error_code& ec) {
    ec.clear();
    std::error_code same;
    if (fs::equivalent(source, target, same) && !same) {
        ec = std::make_error_code(std::errc::file_exists);
        return;
    }
    fs::path temp = target;
    temp += ".copying";
    std::error_code ignored;
    fs::remove(temp, ignored);  // a copy an earlier run left unfinished
    if (!fs::copy_file(source, temp, ec) || ec) {
        if (!ec) ec = std::make_error_code(std::errc::io_error);
        fs::remove(temp, ignored);
        return;
    }
    fs::rename(temp, target, ec);
    if (ec) {
        // A system that will not rename over a file (one open elsewhere without sharing its
        // deletion, on Windows) may still let it be removed first.
        std::error_code removed;
        if (fs::remove(target, removed) && !removed) fs::rename(temp, target, ec);
    }
    if (ec) fs::remove(temp, ignored);
}

void copyFileOver(const fs::path& source, const fs::path& target) {
    std::error_code ec;
    copyFileOver(source, target, ec);
    if (ec) throw fs::filesystem_error("cannot copy file", source, target, ec);
}

}  // namespace engine
