#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/debug_options.h"
#include "app/dev_options.h"
#include "app/graphics_options.h"
#include "app/profile_options.h"
#include "engine/platform/platform.h"

namespace player {

struct Options {
    std::string package;
    engine::RuntimePlatform platform = engine::RuntimePlatform::LinuxDesktop;
    std::string dataDir;  // empty: the host's default
    std::string apk;      // the application package file of an Android run (a zip)
    std::string appVersion = "1.0.0";
    bool headless = false;
    std::uint64_t frames = 0;   // 0: no limit
    double seconds = 0;         // 0: no limit
    double fixedDt = 0;         // > 0: a stepped clock moved by this much per frame
    std::string shotDir = ".";  // where the tests' shots go
    bool help = false;
    GraphicsOptions graphics;
    DevOptions dev;
    DebugRunOptions debug;
    ProfileOptions profile;
};

// The smallest --fixed-dt step.
inline constexpr double kMinFixedDt = 1e-4;

// A run that ends by itself (a frame or time limit, no screen, or the game's tests) rather than
// when a person closes its window.
bool boundedRun(const Options& o);

// Parses argv; throws std::invalid_argument with a message for the user.
Options parseOptions(const std::vector<std::string>& args);
std::string usage();

}  // namespace player
