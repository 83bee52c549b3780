#pragma once
// Where frame tasks wait and where delayed calls are kept until they are due. The frame loop
// says when each kind of wait comes due; the scheduler resumes the tasks and runs the calls,
// each guarded, in the order they were queued (timed ones by due time first).
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/object.h"
#include "engine/core/task.h"

namespace engine {

class Component;

class Scheduler {
  public:
    explicit Scheduler(const FrameTime& time) : time_(time) {}
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    void scheduleWait(WaitKind kind, TaskWaiter waiter, double seconds);
    // Resumes a task that waited (or starts one); a task that ends here is removed from its
    // component, and an exception it ended with is reported.
    void resume(const TaskWaiter& w);

    void addInvoke(Component& owner, std::string name, double delay, double repeat,
                   std::function<void()> fn);
    // Every pending call of `owner` named `name`, or all of its calls; a call that is running
    // now is not repeated.
    void cancelInvokes(const Component& owner, std::string_view name, bool all);
    bool hasInvoke(const Component& owner, std::string_view name) const;

    // --- the loop's due points
    void runFixedStepWaits();
    // Next-frame waits queued before this frame, then waits whose seconds have passed.
    void runDueTasks();
    void runInvokes();
    void runEndOfFrame();
    // Drops every wait and call unrun (the engine going away).
    void clear();

  private:
    struct Invoke {
        const Component* owner;
        std::shared_ptr<const Liveness> life;
        std::string name;
        double repeat;
        std::function<void()> fn;
    };
    struct Stamped {
        std::uint64_t frame;
        TaskWaiter waiter;
    };

    const FrameTime& time_;
    std::vector<Stamped> nextFrame_;
    std::vector<TaskWaiter> endOfFrame_, fixedStep_;
    std::multimap<double, TaskWaiter> timed_;
    std::multimap<double, Invoke> invokes_;
    Invoke* runningInvoke_ = nullptr;
    bool runningInvokeCancelled_ = false;
};

}  // namespace engine
