#pragma once
// Frame tasks: coroutines that a component runs on the main thread, one step per wait.
//
//   engine::Task load() { co_await engine::nextFrame(); co_await engine::waitSeconds(1); }
//   component.startTask(load());
//
// Starting a task runs its first step at once. A task belongs to its component: once the
// component is destroyed the task never resumes, and its frame is freed (which runs the
// destructors of its locals, so an awaited request is cancelled).
#include <coroutine>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <utility>

namespace engine {

class Component;
struct TaskState;

class Task {
  public:
    struct promise_type {
        TaskState* state = nullptr;
        std::coroutine_handle<> continuation;
        std::exception_ptr error;

        Task get_return_object() {
            return Task(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept {
                if (auto c = h.promise().continuation) return c;
                return std::noop_coroutine();
            }
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Task() = default;
    explicit Task(Handle h) : handle_(h) {}
    Task(Task&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Task& operator=(Task&& o) noexcept {
        if (this != &o) {
            reset();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    ~Task() { reset(); }

    bool valid() const { return bool(handle_); }
    Handle release() { return std::exchange(handle_, {}); }

    // Awaiting a task from another task runs it inside the awaiting one: its first step runs
    // at once, the awaiting task resumes when it ends, and an exception it throws comes out here.
    struct ChildAwaiter {
        Handle child;
        bool await_ready() noexcept { return !child || child.done(); }
        std::coroutine_handle<> await_suspend(Handle parent) noexcept {
            child.promise().continuation = parent;
            child.promise().state = parent.promise().state;
            return child;
        }
        void await_resume() {
            if (child && child.promise().error) std::rethrow_exception(child.promise().error);
        }
    };
    ChildAwaiter operator co_await() && noexcept { return ChildAwaiter{handle_}; }

  private:
    void reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_;
};

// One running task of a component, shared between the component and the queues that hold a
// wait of it. `alive` turns false when the task is stopped or its component dies.
struct TaskState : std::enable_shared_from_this<TaskState> {
    Component* owner = nullptr;
    Task::Handle root;
    bool alive = true;
    bool running = false;
    std::size_t slot = 0;  // index in the owner's task list

    ~TaskState() { freeFrames(); }
    void freeFrames() {
        if (root) root.destroy();
        root = {};
    }
};

// A task waiting for something: resuming it is only allowed while its task is alive.
struct TaskWaiter {
    std::shared_ptr<TaskState> state;
    std::coroutine_handle<> leaf;

    bool alive() const { return state && state->alive; }
};

// A handle to a started task, for stopping it.
class TaskRef {
  public:
    TaskRef() = default;
    explicit TaskRef(std::weak_ptr<TaskState> s) : state_(std::move(s)) {}
    bool running() const {
        auto s = state_.lock();
        return s && s->alive;
    }
    void stop();

  private:
    std::weak_ptr<TaskState> state_;
};

// --- Waits -----------------------------------------------------------------------------------

enum class WaitKind {
    NextFrame,   // the tasks step of the next frame
    Ready,       // the next tasks step, which may be this frame's (a result that is in)
    EndOfFrame,  // the end of this frame
    FixedStep,   // after the next fixed step
    Seconds,     // the first tasks step at which the given game time has passed
};

// Queues a waiter with the current engine's scheduler. Custom waits (a fetch, say) keep the
// waiter from `waiterFor` and schedule it as NextFrame once their result is in.
void scheduleWait(WaitKind kind, TaskWaiter waiter, double seconds = 0);
inline TaskWaiter waiterFor(std::coroutine_handle<> leaf, TaskState* state) {
    return TaskWaiter{state ? state->shared_from_this() : nullptr, leaf};
}

struct WaitAwaiter {
    WaitKind kind;
    double seconds = 0;
    bool await_ready() const noexcept { return false; }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) {
        scheduleWait(kind, waiterFor(h, h.promise().state), seconds);
    }
    void await_resume() const noexcept {}
};

// Resumes in the next frame, after the per-frame steps.
inline WaitAwaiter nextFrame() {
    return {WaitKind::NextFrame};
}
// Resumes at the end of the current frame, after rendering.
inline WaitAwaiter endOfFrame() {
    return {WaitKind::EndOfFrame};
}
// Resumes after the next fixed step.
inline WaitAwaiter nextFixedStep() {
    return {WaitKind::FixedStep};
}
// Resumes in the first frame at which this many seconds of game time have passed.
inline WaitAwaiter waitSeconds(double s) {
    return {WaitKind::Seconds, s};
}

}  // namespace engine
