/*
 * Implements a component's lifetime and the frame tasks and delayed calls tied to it. Destroying
 * one marks it dead at once, stops its tasks and cancels its invokes, then leaves the removal to
 * the engine's sweep. Each task's state is shared between this component's list and the scheduler,
 * so its alive flag, not its existence, says whether it may still be used.
 */
#include "engine/core/component.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/core/steps.h"

namespace engine {

Component::~Component() {
    for (auto& s : tasks_) {
        // A state can outlive its component; the cleared flag keeps TaskRef::stop from following
        // the owner pointer.
        s->alive = false;
        s->freeFrames();
    }
}

Engine& Component::engine() const {
    return owner_->engine();
}

std::string Component::typeName() const {
    const char* raw = typeid(*this).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(raw, nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : raw;
    // The demangler allocates its result with malloc, so it is released with free; a null result
    // is fine there.
    std::free(demangled);
    if (auto pos = name.rfind("::"); pos != std::string::npos) name.erase(0, pos + 2);
    return name;
}

std::string Component::where(std::string_view step) const {
    return typeName() + "." + std::string(step) + " on '" + owner_->path() + "'";
}

void Component::setEnabled(bool on) {
    if (enabled_ == on) return;
    // Stored before the early return, so a component that is not yet awake or is inactive keeps
    // the choice without running a step.
    enabled_ = on;
    if (!alive() || !awoken_ || !owner_->activeInHierarchy()) return;
    if (on)
        Steps::enable(*this);
    else
        Steps::disable(*this);
}

bool Component::isActiveAndEnabled() const {
    return alive() && enabled_ && owner_->activeInHierarchy();
}

void Component::destroy() {
    if (!alive()) return;
    markDying();
    engine().markForSweep(this);
}

void Component::markDying() {
    if (!alive()) return;
    // Marked dead first, so startTask and invoke refuse new work while the old is being torn down.
    markDead();
    stopAllTasks();
    engine().scheduler().cancelInvokes(*this, {}, true);
}

TaskRef Component::startTask(Task task) {
    auto h = task.release();
    if (!h) return {};
    if (!alive()) {
        // release() gave up the task's ownership, so the frame has to be destroyed by hand here.
        h.destroy();
        return {};
    }
    auto s = std::make_shared<TaskState>();
    s->owner = this;
    s->root = h;
    s->slot = tasks_.size();
    tasks_.push_back(s);
    h.promise().state = s.get();
    // Resuming comes last because the first step runs inside it and may already finish or stop the
    // task, which needs the slot and state in place.
    engine().scheduler().resume(TaskWaiter{s, h});
    return TaskRef(s);
}

void Component::stopAllTasks() {
    auto tasks = std::move(tasks_);
    tasks_.clear();
    for (auto& s : tasks) {
        s->alive = false;
        // A coroutine must not be destroyed while it executes, so a running task is only marked
        // dead here.
        if (!s->running) s->freeFrames();
    }
}

void Component::killTask(TaskState& s) {
    if (!s.alive) return;
    s.alive = false;
    // Keep the state alive past the removal: a queue or the resuming frame may still hold it.
    auto keep = tasks_[s.slot];
    // The last task fills the gap, so removal takes constant time: killing slot 1 of four moves
    // slot 3 there, and its stored slot must become 1 for its own later removal.
    tasks_[s.slot] = std::move(tasks_.back());
    tasks_[s.slot]->slot = s.slot;
    tasks_.pop_back();
    if (!s.running) s.freeFrames();
}

void Component::finishTask(TaskState& s) {
    killTask(s);
}

void TaskRef::stop() {
    if (auto s = state_.lock(); s && s->alive) s->owner->killTask(*s);
}

void Component::invoke(std::string name, double delay, std::function<void()> fn, double repeat) {
    if (!alive()) return;
    engine().scheduler().addInvoke(*this, std::move(name), delay, repeat, std::move(fn));
}

void Component::cancelInvoke(std::string_view name) {
    engine().scheduler().cancelInvokes(*this, name, false);
}
void Component::cancelAllInvokes() {
    engine().scheduler().cancelInvokes(*this, {}, true);
}
bool Component::isInvoking(std::string_view name) const {
    return engine().scheduler().hasInvoke(*this, name);
}

void scheduleWait(WaitKind kind, TaskWaiter waiter, double seconds) {
    // A waiting task passes no component here, so the scheduler is found through the current
    // engine.
    Engine* e = Engine::current();
    if (!e) throw std::logic_error("a frame task waited with no engine running");
    e->scheduler().scheduleWait(kind, std::move(waiter), seconds);
}

}  // namespace engine
