// Unpacking a game script archive (2,000 small and 5 large deflated files, made by Python's
// zipfile) with unpackArchive, side by side with Info-ZIP `unzip -o -q` of the same archive into
// another folder. Both run into a fresh folder each time and are timed on the wall clock (unzip
// is a child process); compare the bytes_per_second columns. By default the two run five times
// each in random interleaving, so that the load of a shared machine falls on both alike.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/io/zip_archive.h"
#include "src/provision/unpack.h"

#ifndef AMBREL_PROVISION_BENCH_DIR
#error "AMBREL_PROVISION_BENCH_DIR names the folder of make_archive.py"
#endif

extern char** environ;
namespace fs = std::filesystem;

namespace {

int run(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Archive {
    fs::path dir;
    std::string zip;
    std::int64_t bytes = 0;  // decompressed
    Archive() {
        std::string tmpl = (fs::temp_directory_path() / "ambrel-unpack-bench-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        dir = tmpl;
        zip = (dir / "game.zip").string();
        if (run({"python3", AMBREL_PROVISION_BENCH_DIR "/make_archive.py", zip}) != 0)
            throw std::runtime_error("make_archive.py failed");
        engine::ZipArchive a(zip);
        for (std::size_t i = 0; i < a.entryCount(); ++i)
            bytes += static_cast<std::int64_t>(a.entry(i).size);
    }
    ~Archive() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // An empty folder to unpack into, outside the timing.
    std::string freshFolder(benchmark::State& state, const char* name) {
        state.PauseTiming();
        fs::path out = dir / name;
        fs::remove_all(out);
        fs::create_directories(out);
        state.ResumeTiming();
        return out.string() + "/";
    }
    void check(benchmark::State& state, const char* name) const {
        std::error_code ec;
        if (fs::file_size(dir / name / "res/big4.bin", ec) != 8u << 20 ||
            !fs::exists(dir / name / "lua/mod39/file1999.lua"))
            state.SkipWithError("the archive was not unpacked whole");
    }
};

Archive& archive() {
    static Archive a;
    return a;
}

void unpackArchive(benchmark::State& state) {
    Archive& a = archive();
    for (auto _ : state) Ambrel::unpackArchive(a.zip, a.freshFolder(state, "shell"));
    a.check(state, "shell");
    state.SetBytesProcessed(state.iterations() * a.bytes);
}

void infoZipUnzip(benchmark::State& state) {
    Archive& a = archive();
    for (auto _ : state) {
        const std::string out = a.freshFolder(state, "unzip");
        if (run({"unzip", "-o", "-q", a.zip, "-d", out}) != 0) state.SkipWithError("unzip failed");
    }
    a.check(state, "unzip");
    state.SetBytesProcessed(state.iterations() * a.bytes);
}

}  // namespace

BENCHMARK(unpackArchive)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(infoZipUnzip)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

int main(int argc, char** argv) {
    // Defaults first: flags given on the command line come later and win.
    std::vector<char*> args{argv[0]};
    std::string defaults[] = {"--benchmark_repetitions=5",
                              "--benchmark_enable_random_interleaving=true",
                              "--benchmark_report_aggregates_only=true"};
    for (auto& d : defaults) args.push_back(d.data());
    args.insert(args.end(), argv + 1, argv + argc);
    int n = static_cast<int>(args.size());
    benchmark::Initialize(&n, args.data());
    if (benchmark::ReportUnrecognizedArguments(n, args.data())) return 1;
    archive();  // made before any timing starts
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
