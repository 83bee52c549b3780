/*
 * Turns the parsed options into running tools, polls their keys and saves the results at the end.
 * The constructor starts what was asked for, frame() reacts to F9 and F3, and finish(), called
 * directly or by the destructor, ends the key handling and writes the output.
 */
#include "app/profile_run.h"

#include <exception>

#include "engine/core/log.h"
#include "engine/core/profile/profile.h"
#include "engine/core/profile/trace.h"
#include "engine/window/input.h"
#include "src/devtools/lua_sampler.h"
#include "src/devtools/stats_overlay.h"

namespace player {

ProfileRun::ProfileRun(const ProfileOptions& o, engine::Engine& e, bool development)
    : options_(o), engine_(e), development_(development) {
    // A count of 0 takes the default; a count given without a trace file starts nothing.
    if (!o.trace.empty())
        engine::profile::startTrace(o.traceEvents ? o.traceEvents
                                                  : engine::profile::kDefaultTraceEvents);
    if (o.stats) overlay_ = std::make_unique<Ambrel::devtools::StatsOverlay>(e);
    if (!o.profileLua.empty()) {
        if (Ambrel::devtools::LuaSampler::available())
            sampler_ = std::make_unique<Ambrel::devtools::LuaSampler>(e);
        else
            engine::messageLog::warning(
                "ambrel: --profile-lua is not available: this player runs PUC Lua, which has no "
                "sampling profiler (build with LuaJIT)");
    }
    // Joined only when a key could act: F9 needs a trace, F3 a development run or --stats.
    if (!o.trace.empty() || development || overlay_)
        keys_ = e.phases().join(engine::FramePhase::Events, engine::PhaseOrder::input + 2,
                                "profile keys", [this] { frame(); });
}

ProfileRun::~ProfileRun() {
    finish();
}

void ProfileRun::frame() {
    const auto& in = engine::input();
    if (in.keyDown(engine::keys::F9) && engine::profile::tracing()) writeTrace();
    if (in.keyDown(engine::keys::F3) && (development_ || options_.stats)) {
        // In a development run without --stats the first F3 creates the overlay; later presses
        // flip its visibility.
        if (!overlay_)
            overlay_ = std::make_unique<Ambrel::devtools::StatsOverlay>(engine_);
        else
            overlay_->setVisible(!overlay_->visible());
    }
}

void ProfileRun::writeTrace() {
    // Catching here keeps a failed write on F9 from ending the run, and one in finish() from
    // escaping the destructor.
    try {
        engine::profile::instant("trace written");
        engine::profile::writeTrace(options_.trace);
        engine::messageLog::plain("ambrel: frame trace in " + options_.trace);
    } catch (const std::exception& ex) {
        engine::messageLog::error(std::string("ambrel: ") + ex.what());
    }
}

void ProfileRun::finish() {
    // The destructor comes here again after an explicit finish(); the flag makes that second call
    // do nothing.
    if (finished_) return;
    finished_ = true;
    keys_.reset();
    if (sampler_) sampler_->finish(options_.profileLua);
    if (engine::profile::tracing()) {
        writeTrace();
        engine::profile::stopTrace();
    }
}

}  // namespace player
