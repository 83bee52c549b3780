// A hot update of 2,000 files / 50 MB over loopback from the fault server (which counts the
// body bytes it sends), in interleaved pairs:
//  - Ambrel.Update's apply (4 files at once, SHA-256 as they stream, the switch flushed to disk)
//    against the sample game's former script flow (one DownloadFile after another, MD5 of each
//    file once it is saved), and against `curl --parallel --parallel-max 4` fetching the same
//    files; once over bare loopback, once with 5 ms before each answer (a phone's network has
//    tens), where fetching one file after another pays the wait 2,000 times;
//  - the bytes fetched again when the update is cut at 50 % and run again: with resume, and
//    with the former flow, which starts over.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <memory>

#include "bench/support/pairs.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/io/digest.h"
#include "engine/io/fetch.h"
#include "engine/lua/state.h"
#include "src/provision/file_loader.h"
#include "src/update/hot_update.h"
#include "tests/support/temp_dir.h"
#include "tests/update/release_maker.h"

namespace {

namespace fs = std::filesystem;
using bench_support::Sense;

constexpr int kFiles = 2000;
constexpr std::size_t kTotal = 50u * 1000 * 1000;

struct Site {
    testing_support::TempDir dir{"ambrel-update-bench"};
    update_test::Signer signer;
    std::vector<std::pair<std::string, std::string>> files;  // path, md5
    std::unique_ptr<update_test::FaultServer> server, distant;
    int runs = 0;

    Site() {
        update_test::Files release;
        for (int i = 0; i < kFiles; ++i) {
            // Sizes from 5 to 45 KB, 25 KB on average, as a game's scripts and pictures vary.
            const std::size_t size = kTotal / kFiles * (1 + (i % 9)) / 5;
            const std::string path =
                "art/" + std::to_string(i % 40) + "/f" + std::to_string(i) + ".bin";
            release[path] = update_test::noise(size, unsigned(i));
        }
        for (const auto& [path, bytes] : release) {
            update_test::writeAll(dir.path() / "r" / path, bytes);
            files.emplace_back(path, engine::toHex(engine::md5(bytes)));
        }
        update_test::writeAll(
            dir.path() / "r/release.json",
            update_test::envelope(signer, "k1", update_test::manifestText("2.0.0", release)));
        server = std::make_unique<update_test::FaultServer>(dir.path(), 0, 3600);
        distant = std::make_unique<update_test::FaultServer>(dir.path(), 0, 3600, 0.005);
    }
    fs::path fresh(const std::string& side) {
        const fs::path p = dir.path() / "out" / (side + std::to_string(runs++));
        fs::create_directories(p);
        return p;
    }
    void clearOuts() {
        std::error_code ec;
        fs::remove_all(dir.path() / "out", ec);
    }
    std::uint64_t served() {
        std::vector<std::string> args{"curl", "-s", server->url("/_stats")};
        std::string text = runText(args);
        return nlohmann::json::parse(text)["bytes"].get<std::uint64_t>();
    }
    static std::string runText(const std::vector<std::string>& args) {
        std::string cmd;
        for (const auto& a : args) cmd += "'" + a + "' ";
        cmd += "2>/dev/null";
        std::FILE* p = ::popen(cmd.c_str(), "r");
        std::string out;
        char buf[4096];
        while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
        if (::pclose(p) != 0) throw std::runtime_error("failed: " + cmd);
        return out;
    }
};

Site& site() {
    static Site s;
    return s;
}

struct Loop {
    engine::ManualClock clock;
    engine::Engine e{&clock};
    engine::Component& mono = e.createObject("Driver").addComponent<engine::Component>();
    engine::lua::State lua;
    Loop() {
        engine::messageLog::setStderrSink(false);
        lua.doString("done = 0 function ok() done = done + 1 end");
    }
    void frame() {
        engine::waitForNetwork(0.002);
        e.step(0.001);
    }
};

Loop& loop() {
    static Loop l;
    return l;
}

// Ambrel.Update from the check to the switch; `cutAt` (a share of the bytes) stops it there.
bool applyOurs(const update_test::FaultServer& from, const fs::path& root, double cutAt = 2) {
    auto& l = loop();
    auto u = std::make_shared<Ambrel::update::HotUpdate>(root.string(), "1.0.0");
    u->mono = &l.mono;
    u->AddKey("k1", site().signer.publicKey());
    u->Boot();
    std::string status;
    u->Check(from.url("/r/release.json"),
             [&](const std::string& s, const std::string&) { status = s; });
    while (status.empty()) l.frame();
    if (status != "available") throw std::runtime_error("check: " + status);
    bool over = false, ok = false, cut = false;
    u->Apply(
        [&](const Ambrel::update::DownloadProgress& p) {
            if (double(p.done) >= cutAt * double(p.total)) cut = true;
        },
        [&](bool good, const std::string& why) {
            if (!good) throw std::runtime_error("apply: " + why);
            ok = good;
            over = true;
        });
    while (!over && !cut) l.frame();
    return ok;  // a cut update goes with `u`, its partial files kept
}

// The sample's former flow: each file downloaded as a frame task, then its MD5 checked, one
// after another; `stopAfter` files and no more.
void formerFlow(const update_test::FaultServer& from, const fs::path& out,
                std::size_t stopAfter = SIZE_MAX) {
    auto& l = loop();
    auto& s = site();
    auto ok = l.lua.function("ok");
    l.lua.doString("done = 0");
    std::size_t n = 0;
    for (const auto& [path, md5] : s.files) {
        if (n++ == stopAfter) return;
        auto loader = std::make_shared<Ambrel::FileLoader>();
        const std::string target = (out / path).string() + ".download";
        loader->DownloadFileAsync(&l.mono, from.url("/r/" + path), target, ok, {});
        while (l.lua.doString("return done")[0].asInt() < std::int64_t(n)) l.frame();
        if (engine::toHex(engine::md5File(target)) != md5)
            throw std::runtime_error("digest of " + path);
    }
}

double curlParallel(const update_test::FaultServer& from, const fs::path& out) {
    auto& s = site();
    const fs::path config = out / "curl.cfg";
    {
        std::ofstream c(config);
        c << "create-dirs\nsilent\n";
        for (const auto& [path, md5] : s.files)
            c << "url = \"" << from.url("/r/" + path) << "\"\noutput = \"" << (out / path).string()
              << "\"\n";
    }
    return bench_support::timed([&] {
        Site::runText({"curl", "-s", "--parallel", "--parallel-max", "4", "-K", config.string()});
    });
}

// One pair of rows for a server: against the former flow and against curl.
void rows(benchmark::State& st, const char* where, bool distant, bool againstCurl) {
    const update_test::FaultServer& from = distant ? *site().distant : *site().server;
    const std::string what = std::string("hot update of 2,000 files / 50 MB ") + where;
    auto& row = againstCurl ? bench_support::goalRow(what + ", time vs curl --parallel (4)",
                                                     Sense::AtMost, 1.5)
                            : bench_support::goalRow(what + ", time vs the former flow",
                                                     distant ? Sense::AtMost : Sense::None, 0.5);
    bench_support::runPairs(
        st, row,
        [&] {
            const fs::path root = site().fresh("ours");
            return bench_support::timed([&] { applyOurs(from, root); });
        },
        [&] {
            const fs::path out = site().fresh("theirs");
            if (againstCurl) return curlParallel(from, out);
            return bench_support::timed([&] { formerFlow(from, out); });
        });
    site().clearOuts();
    st.SetBytesProcessed(std::int64_t(st.iterations() * kTotal));
}

void loopbackVsFormerFlow(benchmark::State& st) {
    rows(st, "over loopback", false, false);
}
void loopbackVsCurl(benchmark::State& st) {
    rows(st, "over loopback", false, true);
}
void distantVsFormerFlow(benchmark::State& st) {
    rows(st, "at 5 ms a request", true, false);
}
void distantVsCurl(benchmark::State& st) {
    rows(st, "at 5 ms a request", true, true);
}
BENCHMARK(loopbackVsFormerFlow)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(loopbackVsCurl)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(distantVsFormerFlow)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);
BENCHMARK(distantVsCurl)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

void refetchedAfterACut(benchmark::State& st) {
    auto& ours = bench_support::goalRow(
        "hot update cut at 50 %, bytes fetched again in % of the release", Sense::AtMost, 55);
    auto& former = bench_support::goalRow(
        "former script flow cut at 50 %, bytes fetched again in %", Sense::None, 0);
    ours.unit = former.unit = "%";
    for (auto _ : st) {
        const fs::path root = site().fresh("cut");
        const auto& from = *site().server;
        applyOurs(from, root, 0.5);
        const std::uint64_t before = site().served();
        double s = bench_support::timed([&] {
            if (!applyOurs(from, root))
                throw std::runtime_error("the resumed update did not finish");
        });
        ours.ratios.push_back(100.0 * double(site().served() - before) / double(kTotal));
        const fs::path out = site().fresh("formercut");
        formerFlow(from, out, kFiles / 2);
        const std::uint64_t before2 = site().served();
        formerFlow(from, out);
        former.ratios.push_back(100.0 * double(site().served() - before2) / double(kTotal));
        st.SetIterationTime(s);
    }
    site().clearOuts();
}
BENCHMARK(refetchedAfterACut)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
    site();  // made before any timing starts
    return bench_support::pairsMain(argc, argv);
}
