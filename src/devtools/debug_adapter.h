#pragma once
// The editor's debugger in the player: the Debug Adapter Protocol over DebugChannel's port,
// turned into the script runtime's debug hooks.
//
// Requests are answered on the main thread: between frames (the Events phase) while the game
// runs, and inside the stop while the scripts stand. A stop holds the frame where it is; the
// idle function keeps the window alive meanwhile (events, the last frame drawn again) and says
// when the run must end. The connection's silence clock is held for as long as the stop lasts.
//
// Sources: scripts run under chunk names relative to a search folder ("game/ui.lua"), whichever
// road loaded them (loose files, lua.zip, an Android package's extracted copies). The editor is
// given the package's own file for a chunk (assets/lua or assets/gamelua), so that it opens the
// file the programmer edits, and its paths are mapped back the same way.
//
// When the editor goes (disconnect, or a closed socket) every breakpoint goes with it and the
// game runs on.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/engine.h"
#include "engine/core/frame_phases.h"
#include "engine/core/log.h"
#include "engine/lua/debug_hooks.h"
#include "src/devtools/debug_channel.h"

namespace Ambrel::devtools {

struct DebugOptions {
    int port = 4711;                // 0: one the system picks
    std::filesystem::path package;  // the package folder (assets/lua, assets/gamelua)
};

class DebugAdapter final : engine::lua::DebugHooks::Host {
  public:
    DebugAdapter(engine::Engine& engine, DebugOptions options);
    ~DebugAdapter() override;
    DebugAdapter(const DebugAdapter&) = delete;
    DebugAdapter& operator=(const DebugAdapter&) = delete;

    int port() const { return channel_.port(); }
    // Keeps the window alive while the scripts stand; false: the run must end.
    void setIdle(std::function<bool()> idle) { idle_ = std::move(idle); }
    // Holds the caller until an editor has attached and finished its configuration, or the
    // idle function says the run ends (then false).
    bool waitForEditor();

    // The editor's path of a chunk, and the chunk of an editor's path.
    std::string pathOf(const std::string& chunk) const;
    std::string chunkOf(const std::string& path) const;

  private:
    using json = nlohmann::json;

    void frame();
    void watchSession();
    void endSession();
    void handle(const json& message);
    json answer(const std::string& command, const json& args);
    json setBreakpoints(const json& args);
    json stackTrace(const json& args);
    static json variable(const engine::lua::DebugValue& v);
    void respond(const json& request, bool success, const json& body, const std::string& error);
    void event(const std::string& name, json body);
    std::vector<std::filesystem::path> roots() const;

    void stopped(const engine::lua::StopEvent& e) override;
    void logpoint(const std::string& text) override;

    engine::Engine& engine_;
    DebugOptions options_;
    DebugChannel channel_;
    engine::lua::DebugHooks hooks_{*this};
    std::function<bool()> idle_;
    engine::PhaseHandle phase_;
    engine::messageLog::ListenerId listener_ = 0;
    std::uint64_t session_ = 0;
    std::atomic<bool> configured_{false};  // read by the log listener on any thread
    bool resumed_ = false;
    std::atomic<std::int64_t> seq_{1};
};

}  // namespace Ambrel::devtools
