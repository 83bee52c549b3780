// The engine's frame: its steps in order, the platform events it delivers, pacing.
#include "engine/core/engine.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "engine/core/log.h"
#include "engine/core/profile/frame_stats.h"
#include "engine/core/profile/profile.h"
#include "engine/core/steps.h"
#include "engine/core/transform.h"
#include "engine/platform/platform.h"

namespace engine {
namespace {

// Runs the engine's frame on one thread: it measures the time since the last frame, delivers
// queued platform events, steps the components, runs the scheduler's tasks and the frame phases,
// then sweeps and sleeps. Other threads reach it through the event queues, which a mutex guards
// and deliverEvents empties once per frame. A second mutex guards the pointer to the running
// engine, so a message queued from elsewhere cannot meet an engine half gone.
Engine* gCurrent = nullptr;
// Guards gCurrent against threads that queue to the current engine while it comes or goes.
std::mutex gCurrentMutex;
// Game time fed to the fixed steps per frame is capped, so a long stall cannot make the loop
// spend the next frames catching up on fixed steps.
constexpr double kMaxFixedCatchUp = 1.0 / 3.0;

}  // namespace

// Throws when an engine already runs. The pointer is published last, so threads that queue
// messages only find an engine whose clock and registry are set up.
Engine::Engine(Clock* clock) : clock_(clock) {
    if (gCurrent) throw std::logic_error("only one engine may run at a time");
    if (!clock_) {
        ownClock_ = std::make_unique<RealClock>();
        clock_ = ownClock_.get();
    }
    // The first frame's delta counts from here, not from the clock's zero.
    lastNow_ = clock_->now();
    registerTransform(registry_);
    messageLog::setMainThread();
    profile::nameThread("main");
    std::lock_guard lock(gCurrentMutex);
    gCurrent = this;
}

// The world is torn down while current() still answers with this engine. Taking the lock then
// waits for any queueMessageToCurrent under way before the members go.
Engine::~Engine() {
    destroyAllNow();
    scheduler_.clear();
    std::lock_guard lock(gCurrentMutex);
    gCurrent = nullptr;
}

Engine* Engine::current() {
    return gCurrent;
}

void Engine::reportException(std::exception_ptr e, const std::string& where) {
    std::string text;
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        text = ex.what();
    } catch (...) {
        text = "unknown exception";
    }
    messageLog::exception(text, where);
}

// --- frame --------------------------------------------------------------------------------

void Engine::step(double dt) {
    // With any other clock dt is ignored and the frame takes the time that really passed.
    if (auto* manual = dynamic_cast<ManualClock*>(clock_)) manual->step(dt);
    runFrame();
}

void Engine::runFrame() {
    double now = clock_->now();
    double dt = std::max(0.0, now - lastNow_);
    lastNow_ = now;
    inFrame_ = true;
    // Read once: a listener switched on during this frame starts with the next.
    const bool profiling = profile::active();
    if (profiling) [[unlikely]]
        profile::FrameStats::beginFrame();
    profile::Zone frameZone("Frame");
    frameZone.setCount(std::int64_t(time_.frameCount + 1));

    time_.frameCount++;
    time_.deltaTime = float(dt);
    time_.realtimeSinceStartup = now;

    {
        profile::Zone zone("Events", profile::Phase::Events);
        deliverEvents();
    }
    {
        profile::Zone zone("Update", profile::Phase::Update);
        runStarts();
        // With a fixedDeltaTime of 0.02, a 2 s stall adds only 0.333 here: 16 fixed steps run and
        // about 0.013 carries over. time_.time still advances by the full 2 s.
        fixedAccumulator_ += std::min(dt, kMaxFixedCatchUp);
        runFixedSteps();
        time_.time += dt;
        // The fixed steps left their own delta here; update() and lateUpdate() need the frame's.
        time_.deltaTime = float(dt);

        runStarts();
        // The count is taken first, so a component attached during an update gets its first update
        // next frame. Indexing stays valid when an attach reallocates the vector.
        std::size_t n = components_.size();
        for (std::size_t i = 0; i < n; ++i)
            if (Steps::steps(*components_[i])) Steps::update(*components_[i]);

        scheduler_.runDueTasks();
        scheduler_.runInvokes();

        n = components_.size();
        for (std::size_t i = 0; i < n; ++i)
            if (Steps::steps(*components_[i])) Steps::lateUpdate(*components_[i]);
    }
    {
        profile::Zone zone("Canvas", profile::Phase::Canvas);
        phases_.run(FramePhase::Canvas);
    }
    {
        profile::Zone zone("Render", profile::Phase::Render);
        phases_.run(FramePhase::Render);
    }
    {
        profile::Zone zone("Present", profile::Phase::Present);
        scheduler_.runEndOfFrame();
        phases_.run(FramePhase::Present);
    }

    sweep();
    if (pendingScene_) {
        // Emptied before the load, so a request made while it runs is not wiped afterwards.
        auto name = std::move(*pendingScene_);
        pendingScene_.reset();
        performSceneLoad(name);
    }
    inFrame_ = false;
    frameZone.end();
    if (profiling) [[unlikely]]
        profile::FrameStats::endFrame();
    pace(now);
}

void Engine::runStarts() {
    // Components attached by a start() are started in the same pass.
    for (std::size_t i = 0; i < components_.size(); ++i)
        if (Steps::wantsStart(*components_[i])) Steps::start(*components_[i]);
}

void Engine::runFixedSteps() {
    const double fixed = time_.fixedDeltaTime;
    // The small tolerance keeps rounding from delaying a step that is due. fixedDeltaTime must be
    // above zero, or the loop never ends.
    while (fixedAccumulator_ + 1e-9 >= fixed) {
        fixedAccumulator_ -= fixed;
        time_.inFixedStep = true;
        time_.deltaTime = time_.fixedDeltaTime;
        std::size_t n = components_.size();
        for (std::size_t i = 0; i < n; ++i)
            if (Steps::steps(*components_[i])) Steps::fixedUpdate(*components_[i]);
        time_.inFixedStep = false;
        scheduler_.runFixedStepWaits();
    }
}

// --- events -------------------------------------------------------------------------------

void Engine::queuePause(bool paused) {
    std::lock_guard lock(eventMutex_);
    pauses_.push_back(paused);
}

void Engine::queueMessage(std::string object, std::string method, std::string text) {
    std::lock_guard lock(eventMutex_);
    messages_.push_back({std::move(object), std::move(method), std::move(text)});
}

bool Engine::queueMessageToCurrent(std::string object, std::string method, std::string text) {
    // Held until the message is queued, which keeps the destructor from finishing meanwhile.
    std::lock_guard lock(gCurrentMutex);
    if (!gCurrent) return false;
    gCurrent->queueMessage(std::move(object), std::move(method), std::move(text));
    return true;
}

void Engine::deliverEvents() {
    std::deque<bool> pauses;
    std::deque<PendingMessage> messages;
    {
        // Swapped out so handlers run without the lock; what they queue waits for the next frame.
        std::lock_guard lock(eventMutex_);
        pauses.swap(pauses_);
        messages.swap(messages_);
    }
    for (bool p : pauses) {
        std::size_t n = components_.size();
        for (std::size_t i = 0; i < n; ++i)
            if (components_[i]->isActiveAndEnabled()) Steps::pause(*components_[i], p);
    }
    for (auto& m : messages) {
        // Inactive objects are not searched, so a message to one is reported as missing.
        SceneObject* target = find(m.object);
        if (!target)
            messageLog::warning("message " + m.method + " for missing object '" + m.object + "'");
        else if (!target->sendMessage(m.method, m.text))
            messageLog::warning("no component of '" + m.object + "' handles " + m.method);
    }
    phases_.run(FramePhase::Events);
}

void Engine::pace(double frameStart) {
    if (clock_->manual()) return;
    int fps = platform().targetFrameRate > 0 ? platform().targetFrameRate : 60;
    // Measured from the frame's start: at 60 fps, 10 ms of work leaves about 6.7 ms to sleep, and
    // an overrun leaves none.
    double until = frameStart + 1.0 / fps;
    double left = until - clock_->now();
    if (left > 0) std::this_thread::sleep_for(std::chrono::duration<double>(left));
}

}  // namespace engine
