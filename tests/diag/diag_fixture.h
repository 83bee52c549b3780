#pragma once
// A temporary log folder, a platform pointed at it, a wall clock moved by hand and a capture of
// the engine's message log: what every logging test starts from.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/clock.h"
#include "engine/platform/platform.h"
#include "src/diag/log_clock.h"
#include "tests/support/files.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

namespace diag_test {

namespace fs = std::filesystem;
using namespace std::chrono;
using namespace std::chrono_literals;

inline constexpr std::int64_t kLimit = 5242880;

// Local wall time = a fixed start + the time a ManualClock has been stepped by.
class TestClock {
  public:
    explicit TestClock(Ambrel::LocalMillis start) : start_(start) {}
    Ambrel::LogClock fn() const {
        return [this] { return start_ + round<milliseconds>(duration<double>(manual_.now())); };
    }
    void step(duration<double> dt) { manual_.step(dt.count()); }

  private:
    Ambrel::LocalMillis start_;
    engine::ManualClock manual_;
};

inline Ambrel::LocalMillis localTime(year_month_day day, milliseconds sinceMidnight) {
    return Ambrel::LocalMillis(local_days(day).time_since_epoch() + sinceMidnight);
}

using testing_support::readFile;
using testing_support::writeFile;

// Names of the regular files in `dir`, sorted.
inline std::vector<std::string> filesIn(const fs::path& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (auto& e : fs::directory_iterator(dir, ec))
        if (e.is_regular_file()) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class DiagTest : public ::testing::Test {
  protected:
    // 2024-05-01 08:30:15.042 local time.
    TestClock clock{localTime(2024y / May / 1, 8h + 30min + 15s + 42ms)};
    testing_support::TempDir tmp{"ambrel-diag"};
    fs::path root = tmp.path();
    fs::path logDir;  // where an Android run keeps its logs
    testing_support::LogCapture console;

    void SetUp() override { usePlatform(engine::RuntimePlatform::Android); }
    void TearDown() override { engine::resetPlatform(); }

    void usePlatform(engine::RuntimePlatform identity) {
        auto& p = engine::platform();
        // Joined with "/", as the shell joins its folders on every platform.
        p = engine::Platform::make(identity, root.string() + "/package", root.string() + "/data");
        logDir = root / "data" / "Log";
    }

    std::vector<testing_support::LogCapture::Entry> consoleOf(engine::LogKind kind) const {
        std::vector<testing_support::LogCapture::Entry> out;
        for (auto& e : console.entries())
            if (e.kind == kind) out.push_back(e);
        return out;
    }
};

}  // namespace diag_test
