/*
 * Listens to the log for the first exception that arrives while the script host or its loop is
 * absent, keeps its first line and can quit the engine.
 */
#include "app/startup_watch.h"

#include "src/script/lua_manager.h"

namespace player {
namespace {

bool gameRunning() {
    auto* host = Ambrel::LuaManager::instance.get();
    return host && host->loop.get();
}

}  // namespace

StartupWatch::StartupWatch(engine::Engine& engine, bool stopRun)
    : engine_(engine), stopRun_(stopRun) {
    // The start-up chain runs on the main thread; other threads' exceptions are the game's.
    listener_ = engine::messageLog::addListener(
        engine::ListenerScope::MainThread, [this](const engine::LogMessage& m) {
            if (m.kind != engine::LogKind::Exception || !failure_.empty() || gameRunning()) return;
            failure_ = std::string(m.text.substr(0, m.text.find('\n')));
            // An empty failure_ means no failure, so a message that starts with a newline needs
            // some text here.
            if (failure_.empty()) failure_ = "an exception without a message";
            if (stopRun_) engine_.quit();
        });
}

StartupWatch::~StartupWatch() {
    // The listener captures this, so it must not outlive the object.
    engine::messageLog::removeListener(listener_);
}

}  // namespace player
