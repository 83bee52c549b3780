#pragma once
// A fresh, empty folder under the system's temporary folder, made atomically so that tests
// running side by side never share one.
#include <cerrno>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

#include "engine/platform/utf8_path.h"

#ifndef _WIN32
#include <stdlib.h>
#endif

namespace testing_support {

inline std::filesystem::path makeTempDir(const std::string& prefix) {
    namespace fs = std::filesystem;
#ifdef _WIN32
    // No mkdtemp: creating a directory fails when it exists, which makes a random name safe.
    std::random_device seed;
    std::mt19937_64 pick(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path p = fs::temp_directory_path() / (prefix + std::to_string(pick() % 1000000000));
        std::error_code ec;
        if (fs::create_directory(p, ec)) return p;
        if (ec) throw std::system_error(ec, "cannot create " + p.string());
    }
    throw std::runtime_error("no free temporary folder name for " + prefix);
#else
    std::string tmpl = (fs::temp_directory_path() / (prefix + "XXXXXX")).string();
    if (!mkdtemp(tmpl.data()))
        throw std::system_error(errno, std::generic_category(), "mkdtemp " + tmpl);
    return tmpl;
#endif
}

// Such a folder that goes, with all it holds, when the object goes. The path is canonical so
// that tests can compare it with paths the code under test resolved itself.
class TempDir {
  public:
    // `prefix` names the folder so that one left behind by a killed test tells whose it was.
    explicit TempDir(const std::string& prefix = "ambrel-test")
        : path_(std::filesystem::canonical(makeTempDir(prefix + "-"))) {}
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // A UTF-8 name below the folder, as UTF-8.
    std::string operator/(const std::string& name) const {
        return engine::utf8FromPath(path_ / engine::pathFromUtf8(name));
    }

  private:
    std::filesystem::path path_;
};

}  // namespace testing_support
