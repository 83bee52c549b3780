// Unpacking a game archive with unpackArchive, in interleaved pairs with Info-ZIP
// `unzip -o -q` of the same archive: each side unpacks into a fresh, empty folder and is timed
// on the wall clock (unzip as a child process), and beside the rate the CPU time each side spent
// (all the shell's threads against the child's). The shell unpacks inside the running game, so
// unzip's own start-up (the median of starting it on an archive of one empty file, wall and
// CPU, measured once a run) is taken off each of its figures: both sides pay for the unpacking
// alone. Archives made by Python's zipfile, the same
// bytes every time: one shaped like a game's script archive (2,005 files, 19.6 MB, mostly a few
// kB each), a tenth of it (200 files), and one where five 8 MiB files carry most of the bytes.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/support/pairs.h"
#include "engine/io/zip_archive.h"
#include "src/provision/unpack.h"

#ifndef AMBREL_PROVISION_BENCH_DIR
#error "AMBREL_PROVISION_BENCH_DIR names the folder of make_archive.py"
#endif

extern char** environ;
namespace fs = std::filesystem;

namespace {

double cpuSeconds(const rusage& u) {
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The child's exit status; `cpu`, when given, gets the CPU time it spent.
int run(const std::vector<std::string>& argv, double* cpu = nullptr) {
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
    int status = 0;
    rusage u{};
    wait4(pid, &status, 0, &u);
    if (cpu) *cpu = cpuSeconds(u);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The CPU time of this process so far, every thread's.
double ownCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return cpuSeconds(u);
}

struct Archive {
    fs::path dir;
    std::string zip;
    std::int64_t bytes = 0;  // decompressed
    std::vector<std::pair<std::string, std::uint64_t>> entries;
    explicit Archive(const char* shape) {
        std::string tmpl = (fs::temp_directory_path() / "ambrel-unpack-bench-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        dir = tmpl;
        zip = (dir / "game.zip").string();
        if (run({"python3", AMBREL_PROVISION_BENCH_DIR "/make_archive.py", shape, zip}) != 0)
            throw std::runtime_error("make_archive.py failed");
        engine::ZipArchive a(zip);
        for (std::size_t i = 0; i < a.entryCount(); ++i) {
            bytes += static_cast<std::int64_t>(a.entry(i).size);
            entries.emplace_back(a.entry(i).name, a.entry(i).size);
        }
    }
    ~Archive() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // An empty folder no run wrote into before; the side's previous one is removed (untimed).
    std::string freshFolder(const std::string& side) {
        int& n = runs_[side];
        std::error_code ec;
        if (n > 0) fs::remove_all(folder(side, n - 1), ec);
        fs::path out = folder(side, n++);
        fs::create_directories(out);
        return out.string() + "/";
    }
    // Every entry there, at its size.
    void check(const std::string& out) const {
        std::error_code ec;
        for (const auto& [name, size] : entries)
            if (fs::file_size(out + name, ec) != size)
                throw std::runtime_error("the archive was not unpacked whole: " + name);
    }

  private:
    fs::path folder(const std::string& side, int n) const {
        return dir / (side + std::to_string(n));
    }
    std::map<std::string, int> runs_;
};

// unzip's start-up and exit, wall and CPU seconds: the medians of unpacking one empty file.
struct Startup {
    double wall = 0, cpu = 0;
};
const Startup& unzipStartup() {
    static const Startup s = [] {
        std::string tmpl = (fs::temp_directory_path() / "ambrel-unzip-start-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        const fs::path dir = tmpl;
        const std::string zip = (dir / "one.zip").string();
        std::ofstream(dir / "empty");
        if (run({"zip", "-q", "-j", zip, (dir / "empty").string()}) != 0)
            throw std::runtime_error("zip failed");
        std::vector<double> walls, cpus;
        for (int i = 0; i < 11; ++i) {
            double cpu = 0;
            const std::string out = (dir / ("out" + std::to_string(i))).string();
            walls.push_back(bench_support::timed([&] {
                run({"unzip", "-o", "-q", zip, "-d", out}, &cpu);
            }));
            cpus.push_back(cpu);
        }
        std::error_code ec;
        fs::remove_all(dir, ec);
        std::sort(walls.begin(), walls.end());
        std::sort(cpus.begin(), cpus.end());
        auto& row = bench_support::goalRow("unzip's start-up and exit, taken off its figures",
                                           bench_support::Sense::None, 0);
        row.unit = " ms";
        for (double w : walls) row.ratios.push_back(w * 1e3);
        return Startup{walls[walls.size() / 2], cpus[cpus.size() / 2]};
    }();
    return s;
}

// The rate row, and a CPU row when cpuLimit is set (ours / unzip's CPU time, pair by pair).
void unpackVsUnzip(benchmark::State& st, const char* shape, const std::string& what, double limit,
                   const std::string& cpuWhat = {}, double cpuLimit = 0) {
    static std::map<std::string, std::unique_ptr<Archive>> archives;
    auto& a = archives[shape];
    if (!a) a = std::make_unique<Archive>(shape);
    auto& row = bench_support::goalRow(what, bench_support::Sense::AtLeast, limit);
    const Startup& start = unzipStartup();
    std::vector<double> ourCpu, theirCpu;
    bench_support::runPairs(
        st, row,
        [&] {
            const std::string out = a->freshFolder("shell");
            const double cpu0 = ownCpuSeconds();
            double s = bench_support::timed([&] { Ambrel::unpackArchive(a->zip, out); });
            ourCpu.push_back(ownCpuSeconds() - cpu0);
            a->check(out);
            return s;
        },
        [&] {
            const std::string out = a->freshFolder("unzip");
            int rc = 0;
            double cpu = 0;
            double s = bench_support::timed([&] {
                rc = run({"unzip", "-o", "-q", a->zip, "-d", out}, &cpu);
            });
            if (rc != 0) throw std::runtime_error("unzip failed");
            theirCpu.push_back(cpu - start.cpu);
            a->check(out);
            return s - start.wall;
        });
    st.SetBytesProcessed(st.iterations() * a->bytes);
    if (cpuLimit <= 0) return;
    auto& cpuRow = bench_support::goalRow(cpuWhat, bench_support::Sense::AtMost, cpuLimit);
    for (std::size_t i = 0; i < std::min(ourCpu.size(), theirCpu.size()); ++i)
        if (theirCpu[i] > 0) cpuRow.ratios.push_back(ourCpu[i] / theirCpu[i]);
}

void smallArchive(benchmark::State& st) {
    unpackVsUnzip(st, "small", "unpack a small script archive (200 files) vs unzip", 2.0,
                  "unpack's CPU time, 200 files, vs unzip's", 0.8);
}
void scriptArchive(benchmark::State& st) {
    unpackVsUnzip(st, "script", "unpack a script-shaped archive (2,005 files, 19.6 MB) vs unzip",
                  3.0, "unpack's CPU time, 2,005 files, vs unzip's", 0.8);
}
void largeFileArchive(benchmark::State& st) {
    unpackVsUnzip(st, "large", "unpack an archive of mostly large files (48 MB) vs unzip", 1.3);
}

}  // namespace

BENCHMARK(smallArchive)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(11);
BENCHMARK(scriptArchive)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(11);
BENCHMARK(largeFileArchive)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(7);

namespace {

// The shell's side alone, without a goal: for a profiler to look at.
void scriptArchiveShellOnly(benchmark::State& st) {
    static Archive a("script");
    for (auto _ : st) {
        const std::string out = a.freshFolder("shell");
        st.SetIterationTime(bench_support::timed([&] { Ambrel::unpackArchive(a.zip, out); }));
    }
    st.SetBytesProcessed(st.iterations() * a.bytes);
}
BENCHMARK(scriptArchiveShellOnly)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    return bench_support::pairsMain(argc, argv);
}
