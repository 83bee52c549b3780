/*
 * Holds waiting tasks and delayed calls in separate queues and runs those due when the frame loop
 * calls the matching run method. Due entries leave their queue before they run, so entries queued
 * meanwhile do not disturb the loop. Tasks go through resume, which also handles their end;
 * delayed calls go through runInvokes, which puts repeating ones back. nextFrame_ must stay sorted
 * by stamp, because runDueTasks takes its due part from the front.
 */
#include "engine/core/scheduler.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/steps.h"

namespace engine {

namespace {
// A hand-stepped clock adds up decimal steps that are not exact in binary (ten steps of 0.1 fall
// just short of 1.0); waits count as due within this much.
constexpr double kTimeSlack = 1e-7;
}  // namespace

// --- task waits ---------------------------------------------------------------------------

void Scheduler::scheduleWait(WaitKind kind, TaskWaiter waiter, double seconds) {
    switch (kind) {
        case WaitKind::NextFrame:
            nextFrame_.push_back({time_.frameCount, std::move(waiter)});
            break;
        case WaitKind::Ready: {
            // Keeps the queue ordered by stamp: ready waits go in front of this frame's.
            auto at = std::find_if(nextFrame_.begin(), nextFrame_.end(),
                                   [](const Stamped& s) { return s.frame != 0; });
            nextFrame_.insert(at, {0, std::move(waiter)});
            break;
        }
        case WaitKind::EndOfFrame:
            endOfFrame_.push_back(std::move(waiter));
            break;
        case WaitKind::FixedStep:
            fixedStep_.push_back(std::move(waiter));
            break;
        case WaitKind::Seconds:
            // Equal due times keep their queue order, since a multimap inserts after its equals.
            timed_.emplace(time_.time + seconds, std::move(waiter));
            break;
    }
}

void Scheduler::resume(const TaskWaiter& w) {
    if (!w.alive()) return;
    // Keeps the state alive through the step, even if the component lets go of it.
    std::shared_ptr<TaskState> s = w.state;
    s->running = true;
    w.leaf.resume();
    s->running = false;
    // The task was stopped during its own step. Its frames are freed only now that it has
    // suspended, since a running coroutine must not be destroyed.
    if (!s->alive) {
        s->freeFrames();
        return;
    }
    // The leaf may be a nested task, so the end is judged by the root.
    if (s->root.done()) {
        if (auto e = s->root.promise().error)
            Engine::reportException(e, Steps::where(*s->owner, "task"));
        Steps::finishTask(*s->owner, *s);
    }
}

void Scheduler::runFixedStepWaits() {
    auto waiting = std::exchange(fixedStep_, {});
    for (auto& w : waiting) resume(w);
}

void Scheduler::runDueTasks() {
    // Only waits queued before this frame: a task that waits again waits for a later frame.
    auto split = std::find_if(nextFrame_.begin(), nextFrame_.end(),
                              [this](const Stamped& s) { return s.frame >= time_.frameCount; });
    // In frame 7, stamps 0, 6 and 7 split before the 7. The due part moves out first, since a
    // resumed task may insert into nextFrame_ and invalidate split.
    std::vector<Stamped> due(std::make_move_iterator(nextFrame_.begin()),
                             std::make_move_iterator(split));
    nextFrame_.erase(nextFrame_.begin(), split);
    for (auto& s : due) resume(s.waiter);

    // Gathered before any is resumed, so a task that waits zero seconds again cannot keep this
    // loop going.
    std::vector<TaskWaiter> timed;
    while (!timed_.empty() && timed_.begin()->first <= time_.time + kTimeSlack) {
        timed.push_back(std::move(timed_.begin()->second));
        timed_.erase(timed_.begin());
    }
    for (auto& w : timed) resume(w);
}

void Scheduler::runEndOfFrame() {
    auto ends = std::exchange(endOfFrame_, {});
    for (auto& w : ends) resume(w);
}

// --- delayed calls ------------------------------------------------------------------------

void Scheduler::addInvoke(Component& owner, std::string name, double delay, double repeat,
                          std::function<void()> fn) {
    invokes_.emplace(time_.time + std::max(0.0, delay),
                     Invoke{&owner, owner.liveness(), std::move(name), repeat, std::move(fn)});
}

void Scheduler::cancelInvokes(const Component& owner, std::string_view name, bool all) {
    auto match = [&](const Invoke& i) { return i.owner == &owner && (all || i.name == name); };
    std::erase_if(invokes_, [&](auto& kv) { return match(kv.second); });
    // The running call has already left invokes_, so the erase cannot reach it; the flag keeps
    // runInvokes from queueing it again.
    if (runningInvoke_ && match(*runningInvoke_)) runningInvokeCancelled_ = true;
}

bool Scheduler::hasInvoke(const Component& owner, std::string_view name) const {
    return std::any_of(invokes_.begin(), invokes_.end(), [&](auto& kv) {
        return kv.second.owner == &owner && kv.second.name == name;
    });
}

void Scheduler::runInvokes() {
    const double now = time_.time;
    std::vector<std::pair<double, Invoke>> due;
    while (!invokes_.empty() && invokes_.begin()->first <= now + kTimeSlack) {
        due.emplace_back(invokes_.begin()->first, std::move(invokes_.begin()->second));
        invokes_.erase(invokes_.begin());
    }
    for (auto& entry : due) {
        // Named references, not a structured binding: older clang cannot capture one.
        const double at = entry.first;
        Invoke& inv = entry.second;
        // The owner may already be freed, so life is asked before the pointer is used.
        if (!inv.life->alive) continue;
        runningInvoke_ = &inv;
        runningInvokeCancelled_ = false;
        auto* owner = const_cast<Component*>(inv.owner);
        Steps::guarded(*owner, ("invoke " + inv.name).c_str(), [&] { inv.fn(); });
        runningInvoke_ = nullptr;
        // Counts from the due time, so repeats do not drift: due at 2.0 with repeat 0.5 and run at
        // 2.1, the call comes next at 2.5. Run as late as 5.0, it is queued for 5.0, so missed
        // repeats are skipped, not caught up.
        if (inv.repeat > 0 && !runningInvokeCancelled_ && inv.life->alive)
            invokes_.emplace(std::max(at + inv.repeat, now), std::move(inv));
    }
}

void Scheduler::clear() {
    nextFrame_.clear();
    endOfFrame_.clear();
    fixedStep_.clear();
    timed_.clear();
    invokes_.clear();
}

}  // namespace engine
