/*
 * Runs a script runtime's frame work from the component callbacks. attach() fetches four support
 * functions and starts a task; the update callbacks then pass their time step to run(), while the
 * task wakes at each end of frame. They share stateData_, which stop() resets, so a stopped pump
 * calls no script.
 */
#include "engine/lua/frame_pump.h"

#include <stdexcept>

#include "engine/core/engine.h"
#include "engine/core/profile/profile.h"
#include "engine/lua/bind/convert.h"
#include "engine/lua/gc_watch.h"
#include "engine/lua/state.h"
#include "engine/lua/state_data.h"

namespace engine::lua {

void FramePump::attach(State& state) {
    if (!state.isOpen() || !state.started())
        throw std::logic_error("the frame pump needs a started script runtime");
    // Drops a state attached earlier, clearing its handlers first. The check above throws before
    // this point, so a refused state leaves the current pumping as it was.
    stop();
    stateData_ = state.data();
    update_ = state.supportFunction("Update");
    late_ = state.supportFunction("LateUpdate");
    fixed_ = state.supportFunction("FixedUpdate");
    clear_ = state.supportFunction("Clear");
    releaser_ = startTask(releaseAfterFrames());
}

void FramePump::stop() {
    if (!stateData_) return;
    if (clear_.valid()) clear_.invoke();
    update_ = late_ = fixed_ = clear_ = {};
    releaser_.stop();
    stateData_.reset();
}

void FramePump::run(const ScriptFunction& fn, double dt, const char* zone) {
    profile::Zone z(zone);
    if (stateData_ && fn.valid()) fn.invoke(dt);
}

void FramePump::update() {
    run(update_, engine().time().deltaTime, "Lua Update");
}
void FramePump::lateUpdate() {
    run(late_, engine().time().deltaTime, "Lua LateUpdate");
}
void FramePump::fixedUpdate() {
    run(fixed_, engine().time().fixedDeltaTime, "Lua FixedUpdate");
}

Task FramePump::releaseAfterFrames() {
    for (;;) {
        co_await endOfFrame();
        if (stateData_) stateData_->releaseDropped();
        if (profile::active() && stateData_) [[unlikely]]
            watchGc(stateData_->L);
    }
}

}  // namespace engine::lua
