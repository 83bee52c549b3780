#pragma once
// The peer of the download benchmarks: files of pseudo-random bytes (50 MB, and 200 MB for the
// memory row) served by Python's http.server on 127.0.0.1, made once per benchmark binary, and
// the curl run to compare with. Every run of either side writes to a path that did not exist
// before: overwriting a file in place costs far more than writing a new one, and a side that got
// one and not the other would be measured on its file system, not its transfer.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/support/child_process.h"
#include "tests/engine/io/io_fixture.h"

namespace bench_support {

inline constexpr std::size_t kLargeFileSize = 50u * 1024 * 1024;
inline constexpr std::size_t kHugeFileSize = 200u * 1024 * 1024;

struct LargeFilePeer {
    io_test::TempDir dir;
    std::unique_ptr<io_test::HttpServer> server;
    LargeFilePeer() {
        write("file50m.bin", kLargeFileSize);
        write("file200m.bin", kHugeFileSize);
        std::filesystem::create_directories(dir.path() / "out");
        server = std::make_unique<io_test::HttpServer>(
            std::vector<std::string>{"--root", dir.path().string()});
    }
    std::string url() const { return server->url("/file50m.bin"); }
    std::string hugeUrl() const { return server->url("/file200m.bin"); }

    // A path no earlier run wrote; the side's previous file is removed first (untimed).
    std::string freshOut(const std::string& side) {
        int& n = runs_[side];
        std::error_code ec;
        if (n > 0) std::filesystem::remove(path(side, n - 1), ec);
        return path(side, n++);
    }

  private:
    void write(const char* name, std::size_t size) {
        std::vector<char> data(size);
        std::uint32_t x = 7;
        for (auto& c : data) {
            x = x * 1664525u + 1013904223u;
            c = char(x >> 24);
        }
        std::FILE* f = std::fopen((dir / name).c_str(), "wb");
        if (!f || std::fwrite(data.data(), 1, data.size(), f) != data.size())
            throw std::runtime_error(std::string("cannot write ") + name);
        std::fclose(f);
    }
    std::string path(const std::string& side, int n) const {
        return dir / ("out/" + side + "-" + std::to_string(n) + ".bin");
    }
    std::map<std::string, int> runs_;
};

inline LargeFilePeer& largeFilePeer() {
    static LargeFilePeer p;
    return p;
}

inline void checkSize(const std::string& path, std::size_t size) {
    std::error_code ec;
    if (std::filesystem::file_size(path, ec) != size)
        throw std::runtime_error("incomplete download into " + path);
}

// `curl -s -o` of the URL into a fresh path: the peer the downloads are measured against. The
// time is curl's own (its time_total, from resolving the name to the last byte written), so its
// process start-up is not counted against it, as the shell's side is timed around its call alone.
inline double curlToFreshFile(const std::string& url, std::size_t size) {
    LargeFilePeer& p = largeFilePeer();
    const std::string out = p.freshOut("curl");
    const std::string said = runChild({"curl", "-s", "-S", "-o", out, "-w", "%{time_total}", url});
    double s = 0;
    try {
        s = std::stod(said);
    } catch (const std::exception&) {
        throw std::runtime_error("curl said no time: " + said);
    }
    checkSize(out, size);
    return s;
}

}  // namespace bench_support
