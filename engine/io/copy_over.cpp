#include "engine/io/copy_over.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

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
#ifdef _WIN32
    // A file another handle holds open with read and write sharing but not deletion's (as the
    // fetch keeps a package it reads) can be neither renamed over nor removed, yet written:
    // the copy then goes over it in place.
    if (ec && CopyFileW(source.c_str(), target.c_str(), FALSE)) ec.clear();
#endif
    fs::remove(temp, ignored);  // gone already where the rename took it
}

void copyFileOver(const fs::path& source, const fs::path& target) {
    std::error_code ec;
    copyFileOver(source, target, ec);
    if (ec) throw fs::filesystem_error("cannot copy file", source, target, ec);
}

}  // namespace engine
