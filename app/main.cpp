// The player: runs an application package's start scene in the frame loop.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/heartbeat.h"
#include "app/options.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/platform/platform.h"

namespace fs = std::filesystem;

namespace {

void registerComponents(engine::ComponentRegistry& reg) {
    reg.add<player::Heartbeat>("Heartbeat")
        .field("interval", &player::Heartbeat::interval)
        .field("text", &player::Heartbeat::text);
}

int run(const player::Options& o) {
    fs::path package = fs::absolute(o.package).lexically_normal();
    if (!fs::is_directory(package))
        throw std::invalid_argument("package '" + o.package + "' is not a folder");
    if (!fs::exists(package / "scenes" / "InitScene.json"))
        throw std::invalid_argument("package '" + o.package + "' has no scenes/InitScene.json");

    std::string dataDir = o.dataDir;
    if (dataDir.empty()) dataDir = engine::platform().writableDataDir;
    auto& p = engine::platform();
    p = engine::Platform::make(o.platform, package.string(), fs::absolute(dataDir).string());
    p.appVersion = o.appVersion;

    std::unique_ptr<engine::ManualClock> manual;
    if (o.fixedDt > 0) manual = std::make_unique<engine::ManualClock>();
    engine::Engine e(manual.get());
    registerComponents(e.registry());
    e.setResourceRoot(package);
    e.loadScene("InitScene");

    engine::messageLog::plain("ambrel: running " + package.string() + " as " +
                              std::string(engine::platformName(p.identity)));
    while (!e.quitting()) {
        if (manual) manual->step(o.fixedDt);
        e.runFrame();
        if (o.frames && e.time().frameCount >= o.frames) break;
        if (o.seconds > 0 && e.time().time + 1e-7 >= o.seconds) break;
    }
    engine::messageLog::plain("ambrel: stopped after " + std::to_string(e.time().frameCount) +
                              " frames");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    player::Options o;
    try {
        o = player::parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::exception& ex) {
        std::fprintf(stderr, "ambrel: %s\n\n%s", ex.what(), player::usage().c_str());
        return 2;
    }
    if (o.help) {
        std::fputs(player::usage().c_str(), stdout);
        return 0;
    }
    try {
        return run(o);
    } catch (const std::exception& ex) {
        std::fprintf(stderr, "ambrel: %s\n", ex.what());
        return 1;
    }
}
