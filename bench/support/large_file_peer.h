#pragma once
// The peer of the download benchmarks: a 50 MB file of pseudo-random bytes served by Python's
// http.server on 127.0.0.1, made once per benchmark binary, and the curl run to compare with.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/engine/io/io_fixture.h"

namespace bench_support {

inline constexpr std::size_t kLargeFileSize = 50u * 1024 * 1024;

struct LargeFilePeer {
    io_test::TempDir dir;
    std::unique_ptr<io_test::HttpServer> server;
    LargeFilePeer() {
        std::string data(kLargeFileSize, '\0');
        std::uint32_t x = 7;
        for (auto& c : data) {
            x = x * 1664525u + 1013904223u;
            c = char(x >> 24);
        }
        std::FILE* f = std::fopen((dir / "file50m.bin").c_str(), "wb");
        std::fwrite(data.data(), 1, data.size(), f);
        std::fclose(f);
        std::filesystem::create_directories(dir.path() / "out");
        server = std::make_unique<io_test::HttpServer>(
            std::vector<std::string>{"--root", dir.path().string()});
    }
    std::string url() const { return server->url("/file50m.bin"); }
    std::string out() const { return dir / "out/copy.bin"; }
};

inline LargeFilePeer& largeFilePeer() {
    static LargeFilePeer p;
    return p;
}

inline void checkDownloaded(benchmark::State& state, const std::string& path) {
    std::error_code ec;
    if (std::filesystem::file_size(path, ec) != kLargeFileSize)
        state.SkipWithError("incomplete download");
}

// `curl -s -o` of the same URL: the peer the downloads are measured against.
inline void curlDashO(benchmark::State& state) {
    LargeFilePeer& p = largeFilePeer();
    for (auto _ : state) {
        if (io_test::run({"curl", "-s", "-o", p.out(), p.url()}) != 0)
            state.SkipWithError("curl failed");
    }
    checkDownloaded(state, p.out());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kLargeFileSize));
}

}  // namespace bench_support
