/*
 * Drives the frame loop and owns the scene's root objects. A frame delivers queued events, runs
 * starts and fixed steps, then updates, due tasks and delayed calls, late updates, hooks and
 * end-of-frame tasks. Destruction during a frame only marks things; sweep() frees them near its
 * end, and a scene load asked for meanwhile follows that. Queues are emptied into locals before
 * their entries run, so code that queues again lands in a later round instead of disturbing the
 * loop.
 */
#include "engine/core/engine.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "engine/core/log.h"
#include "engine/core/steps.h"
#include "engine/core/transform.h"
#include "engine/platform/platform.h"

namespace engine {
namespace {

Engine* gCurrent = nullptr;
// Guards gCurrent against threads that queue to the current engine while it comes or goes.
std::mutex gCurrentMutex;
// Game time fed to the fixed steps per frame is capped, so a long stall cannot make the loop
// spend the next frames catching up on fixed steps.
constexpr double kMaxFixedCatchUp = 1.0 / 3.0;
// A hand-stepped clock adds up decimal steps that are not exact in binary (ten steps of 0.1 fall
// just short of 1.0); waits count as due within this much.
constexpr double kTimeSlack = 1e-7;

// Builds every component of a description once and throws away the result: a scene with an
// unknown type or a bad field must fail before it replaces anything.
void dryRun(const ComponentRegistry& reg, const ObjectDesc& desc, const std::string& where) {
    // The component is a temporary that dies at once, so it joins no object and gets no awake().
    for (auto& c : desc.components) reg.create(c, where + ": " + desc.name);
    for (auto& child : desc.children) dryRun(reg, child, where);
}

}  // namespace

// Without a clock the engine makes and owns a real one. gCurrent is set last, so a thread calling
// queueMessageToCurrent() can't reach an engine that is still being built.
Engine::Engine(Clock* clock) : clock_(clock) {
    if (gCurrent) throw std::logic_error("only one engine may run at a time");
    if (!clock_) {
        ownClock_ = std::make_unique<RealClock>();
        clock_ = ownClock_.get();
    }
    lastNow_ = clock_->now();
    registerTransform(registry_);
    messageLog::setMainThread();
    std::lock_guard lock(gCurrentMutex);
    gCurrent = this;
}

Engine::~Engine() {
    // Goes first, while gCurrent and the queues still work, because onDestroy() handlers and dying
    // components call back into the engine.
    destroyAllNow();
    nextFrame_.clear();
    endOfFrame_.clear();
    fixedStep_.clear();
    timed_.clear();
    invokes_.clear();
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
    // With a clock that isn't manual, dt is ignored and a plain frame runs.
    if (auto* manual = dynamic_cast<ManualClock*>(clock_)) manual->step(dt);
    runFrame();
}

void Engine::runFrame() {
    double now = clock_->now();
    // A clock that went backwards counts as no time passed.
    double dt = std::max(0.0, now - lastNow_);
    lastNow_ = now;
    inFrame_ = true;

    time_.frameCount++;
    time_.deltaTime = float(dt);
    time_.realtimeSinceStartup = now;

    deliverEvents();
    runStarts();
    // After a stall of 2 seconds only a third of a second is added, which is 16 fixed steps of
    // 0.02, while the game time below still moves on by the full 2 seconds.
    fixedAccumulator_ += std::min(dt, kMaxFixedCatchUp);
    runFixedSteps();
    time_.time += dt;
    // Set again because runFixedSteps() leaves the fixed step's length in it.
    time_.deltaTime = float(dt);

    // A second pass, so that components created during the fixed steps get their start() before
    // their first update().
    runStarts();
    // The count is taken beforehand, so components attached by an update() are not visited in this
    // pass. Indexing stays valid when the list grows, where iterators would not.
    std::size_t n = components_.size();
    for (std::size_t i = 0; i < n; ++i)
        if (Steps::steps(*components_[i])) Steps::update(*components_[i]);

    // Tasks and delayed calls run between the two passes, so lateUpdate() sees what they moved.
    runDueTasks();
    runInvokes();

    n = components_.size();
    for (std::size_t i = 0; i < n; ++i)
        if (Steps::steps(*components_[i])) Steps::lateUpdate(*components_[i]);

    for (auto where : {FrameHook::Canvas, FrameHook::Render})
        for (auto& h : hooks_[int(where)]) h();

    // A task that waits for the end of the frame again goes into the fresh queue and resumes next
    // frame.
    auto ends = std::exchange(endOfFrame_, {});
    for (auto& w : ends) resumeWaiter(w);

    sweep();
    if (pendingScene_) {
        // The request is cleared before loading, and inFrame_ is still true, so a loadScene() from
        // a new component's awake() is kept for the next frame instead of nesting or being wiped.
        auto name = std::move(*pendingScene_);
        pendingScene_.reset();
        performSceneLoad(name);
    }
    inFrame_ = false;
    pace(now);
}

void Engine::runStarts() {
    // Components attached by a start() are started in the same pass.
    for (std::size_t i = 0; i < components_.size(); ++i)
        if (Steps::wantsStart(*components_[i])) Steps::start(*components_[i]);
}

void Engine::runFixedSteps() {
    const double fixed = time_.fixedDeltaTime;
    // The small tolerance lets a sum that rounding left just short still count as a full step. A
    // frame of 0.05 seconds runs two steps of 0.02 and carries about 0.01 over. The loop needs a
    // positive fixedDeltaTime to end.
    while (fixedAccumulator_ + 1e-9 >= fixed) {
        fixedAccumulator_ -= fixed;
        time_.inFixedStep = true;
        time_.deltaTime = time_.fixedDeltaTime;
        std::size_t n = components_.size();
        for (std::size_t i = 0; i < n; ++i)
            if (Steps::steps(*components_[i])) Steps::fixedUpdate(*components_[i]);
        time_.inFixedStep = false;
        // Swapped out per step, so a task that waits for a fixed step again resumes in the
        // following step, not in this one.
        auto waiting = std::exchange(fixedStep_, {});
        for (auto& w : waiting) resumeWaiter(w);
    }
}

void Engine::runDueTasks() {
    // Only waits queued before this frame: a task that waits again waits for a later frame.
    auto split = std::find_if(nextFrame_.begin(), nextFrame_.end(),
                              [this](const Stamped& s) { return s.frame >= time_.frameCount; });
    // A wait queued in frame 7 is stamped 7, stays behind the split in that frame and is due in
    // frame 8. Ready waits carry stamp 0 and are due at the next pass.
    std::vector<Stamped> due(std::make_move_iterator(nextFrame_.begin()),
                             std::make_move_iterator(split));
    nextFrame_.erase(nextFrame_.begin(), split);
    for (auto& s : due) resumeWaiter(s.waiter);

    std::vector<TaskWaiter> timed;
    // Relies on timed_ being ordered by due time. All due waits are collected before one is
    // resumed, so a task that waits zero seconds in a loop advances once per frame.
    while (!timed_.empty() && timed_.begin()->first <= time_.time + kTimeSlack) {
        timed.push_back(std::move(timed_.begin()->second));
        timed_.erase(timed_.begin());
    }
    for (auto& w : timed) resumeWaiter(w);
}

void Engine::resumeWaiter(const TaskWaiter& w) {
    if (!w.alive()) return;
    // This copy keeps the state alive if the task stops itself or destroys its owner. While
    // running is set, killTask() and stopAllTasks() leave the frames alone, so a task killed
    // during its own step is freed here afterwards.
    std::shared_ptr<TaskState> s = w.state;
    s->running = true;
    w.leaf.resume();
    s->running = false;
    if (!s->alive) {
        s->freeFrames();
        return;
    }
    if (s->root.done()) {
        if (auto e = s->root.promise().error) reportException(e, Steps::where(*s->owner, "task"));
        s->owner->finishTask(*s);
    }
}

void Engine::scheduleWait(WaitKind kind, TaskWaiter waiter, double seconds) {
    switch (kind) {
        case WaitKind::NextFrame:
            nextFrame_.push_back({time_.frameCount, std::move(waiter)});
            break;
        case WaitKind::Ready: {
            // Keeps the queue ordered by stamp: ready waits go in front of this frame's.
            auto at = std::find_if(nextFrame_.begin(), nextFrame_.end(),
                                   [](const Stamped& s) { return s.frame != 0; });
            // With stamps 0, 0, 5, 5 the new entry goes in at index 2. runDueTasks() takes a
            // prefix of the queue, so an old stamp behind a current one would be held back.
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
            // Counts game time: a wait of 0.5 asked for at 2.0 is due in the first frame that
            // reaches 2.5.
            timed_.emplace(time_.time + seconds, std::move(waiter));
            break;
    }
}

// --- delayed calls ------------------------------------------------------------------------

void Engine::addInvoke(Component& owner, std::string name, double delay, double repeat,
                       std::function<void()> fn) {
    // The liveness token travels along so that runInvokes() can tell a dead owner without touching
    // its pointer. A negative delay counts as zero.
    invokes_.emplace(time_.time + std::max(0.0, delay),
                     Invoke{&owner, owner.liveness(), std::move(name), repeat, std::move(fn)});
}

void Engine::cancelInvokes(const Component& owner, std::string_view name, bool all) {
    auto match = [&](const Invoke& i) { return i.owner == &owner && (all || i.name == name); };
    std::erase_if(invokes_, [&](auto& kv) { return match(kv.second); });
    // The call being run has already left invokes_, so its cancellation is noted in a flag, which
    // keeps it from being queued again.
    if (runningInvoke_ && match(*runningInvoke_)) runningInvokeCancelled_ = true;
}

bool Engine::hasInvoke(const Component& owner, std::string_view name) const {
    return std::any_of(invokes_.begin(), invokes_.end(), [&](auto& kv) {
        return kv.second.owner == &owner && kv.second.name == name;
    });
}

void Engine::runInvokes() {
    const double now = time_.time;
    std::vector<std::pair<double, Invoke>> due;
    while (!invokes_.empty() && invokes_.begin()->first <= now + kTimeSlack) {
        due.emplace_back(invokes_.begin()->first, std::move(invokes_.begin()->second));
        invokes_.erase(invokes_.begin());
    }
    for (auto& [at, inv] : due) {
        // An earlier call in this batch may have destroyed the owner.
        if (!inv.life->alive) continue;
        runningInvoke_ = &inv;
        runningInvokeCancelled_ = false;
        auto* owner = const_cast<Component*>(inv.owner);
        Steps::guarded(*owner, ("invoke " + inv.name).c_str(), [&] { inv.fn(); });
        runningInvoke_ = nullptr;
        // The next run counts from the due time, not from the frame: due at 1.0 with a repeat of
        // 0.5 and run at 1.2, it is next due at 1.5. When run as late as 3.0, it is queued for
        // 3.0, so missed runs shrink to one in the next frame.
        if (inv.repeat > 0 && !runningInvokeCancelled_ && inv.life->alive)
            invokes_.emplace(std::max(at + inv.repeat, now), std::move(inv));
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
    // Held until the message is queued, so the destructor can't get past clearing gCurrent while
    // another thread is using the engine. The order is gCurrentMutex, then eventMutex_.
    std::lock_guard lock(gCurrentMutex);
    if (!gCurrent) return false;
    gCurrent->queueMessage(std::move(object), std::move(method), std::move(text));
    return true;
}

void Engine::addHook(FrameHook where, std::function<void()> fn) {
    hooks_[int(where)].push_back(std::move(fn));
}

void Engine::deliverEvents() {
    std::deque<bool> pauses;
    std::deque<PendingMessage> messages;
    {
        // The lock covers only the swap. Handlers run without it, so they may queue further
        // events, which arrive next frame. Pauses are delivered before messages, whatever order
        // they came in.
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
        SceneObject* target = find(m.object);
        if (!target)
            messageLog::warning("message " + m.method + " for missing object '" + m.object + "'");
        else if (!target->sendMessage(m.method, m.text))
            messageLog::warning("no component of '" + m.object + "' handles " + m.method);
    }
    for (auto& h : hooks_[int(FrameHook::Events)]) h();
}

void Engine::pace(double frameStart) {
    if (clock_->manual()) return;
    int fps = platform().targetFrameRate > 0 ? platform().targetFrameRate : 60;
    double until = frameStart + 1.0 / fps;
    // Measured from the frame's start: at 60 frames per second, a frame that took 10 ms sleeps for
    // about 6.7 ms, and one that overran doesn't sleep.
    double left = until - clock_->now();
    if (left > 0) std::this_thread::sleep_for(std::chrono::duration<double>(left));
}

// --- world --------------------------------------------------------------------------------

SceneObject& Engine::createObject(std::string name, SceneObject* parent) {
    auto obj = std::make_unique<SceneObject>(*this, std::move(name));
    SceneObject& ref = *obj;
    roots_.push_back(std::move(obj));
    if (parent) ref.setParent(parent);
    return ref;
}

// Hands ownership to the caller, so dropping the result frees the object, as freeObject() does. An
// object that is not a root gives nullptr.
std::unique_ptr<SceneObject> Engine::detachRoot(SceneObject* o) {
    auto it = std::find_if(roots_.begin(), roots_.end(), [o](auto& p) { return p.get() == o; });
    if (it == roots_.end()) return nullptr;
    auto owned = std::move(*it);
    roots_.erase(it);
    return owned;
}

namespace {
SceneObject* findByName(SceneObject& o, std::string_view name, bool inactive) {
    // An inactive object hides its whole subtree from an active-only search, as nothing below it
    // can be active in the hierarchy.
    if (!o.alive() || (!inactive && !o.activeInHierarchy())) return nullptr;
    if (o.name() == name) return &o;
    for (std::size_t i = 0; i < o.childCount(); ++i)
        if (auto* f = findByName(*o.child(i), name, inactive)) return f;
    return nullptr;
}
}  // namespace

SceneObject* Engine::find(std::string_view nameOrPath, bool includeInactive) const {
    auto slash = nameOrPath.find('/');
    for (auto& r : roots_) {
        if (slash == std::string_view::npos) {
            if (auto* f = findByName(*r, nameOrPath, includeInactive)) return f;
        } else if (r->alive() && r->name() == nameOrPath.substr(0, slash)) {
            // For "UI/Panel/Title" the root must be named UI and "Panel/Title" is looked up below
            // it. If that fails, the search goes on to other roots of the same name.
            auto* f = r->find(nameOrPath.substr(slash + 1));
            if (f && (includeInactive || f->activeInHierarchy())) return f;
        }
    }
    return nullptr;
}

// --- destruction --------------------------------------------------------------------------

namespace {
bool ancestorDying(const SceneObject& o) {
    for (auto* p = o.parent(); p; p = p->parent())
        if (!p->alive()) return true;
    return false;
}
void callDestroyed(SceneObject& o) {
    for (std::size_t i = 0; i < o.componentCount(); ++i) Steps::destroyed(*o.component(i));
    for (std::size_t i = 0; i < o.childCount(); ++i) callDestroyed(*o.child(i));
}
}  // namespace

void Engine::freeObject(SceneObject* o) {
    if (o->parent_)
        o->parent_->detachChild(o);
    else
        detachRoot(o);
}

void Engine::sweep() {
    // An onDestroy() handler may destroy more things; they land in the fresh lists and are handled
    // in another round.
    while (!dyingObjects_.empty() || !dyingComponents_.empty()) {
        auto objects = std::exchange(dyingObjects_, {});
        auto comps = std::exchange(dyingComponents_, {});
        // Everything in the lists is still in memory here; drop the entries that go anyway
        // with a dying ancestor, so each thing is released exactly once.
        std::erase_if(objects, [](SceneObject* o) { return ancestorDying(*o); });
        // A component whose object is dying too is left to callDestroyed(), so its onDestroy()
        // isn't called from both lists.
        std::erase_if(
            comps, [](Component* c) { return !c->owner_->alive() || ancestorDying(*c->owner_); });
        for (auto* c : comps) Steps::destroyed(*c);
        for (auto* o : objects) callDestroyed(*o);
        // components_ holds plain pointers, and alive() reads the component, so the dead ones must
        // be dropped before the memory is released below.
        std::erase_if(components_, [](Component* c) { return !c->alive(); });
        for (auto* c : comps) {
            auto& list = c->owner_->components_;
            std::erase_if(list, [c](auto& p) { return p.get() == c; });
        }
        for (auto* o : objects) freeObject(o);
    }
}

void Engine::destroyAllNow() {
    // Takes persistent roots as well, unlike a scene load.
    for (auto& r : roots_) r->destroy();
    sweep();
}

// --- scenes and templates -----------------------------------------------------------------

namespace {
nlohmann::json readJson(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) throw std::runtime_error("cannot open " + file.string());
    try {
        return nlohmann::json::parse(in);
    } catch (const nlohmann::json::exception& e) {
        throw std::runtime_error(file.string() + ": " + e.what());
    }
}
}  // namespace

void Engine::loadScene(const std::string& name) {
    auto file = resourceRoot_ / "scenes" / (name + ".json");
    if (!std::filesystem::exists(file))
        throw std::runtime_error("scene '" + name + "' not found at " + file.string());
    // Loading in the middle of a frame would free objects whose steps are still on the stack, so
    // it waits for the frame's end. Of several requests in one frame the last one counts.
    if (inFrame_)
        pendingScene_ = name;
    else
        performSceneLoad(name);
}

void Engine::performSceneLoad(const std::string& name) {
    auto file = resourceRoot_ / "scenes" / (name + ".json");
    auto j = readJson(file);
    std::vector<ObjectDesc> descs;
    if (!j.is_object() || !j.contains("objects") || !j["objects"].is_array())
        throw std::runtime_error(file.string() + ": expected {\"objects\": [...]}");
    for (auto& o : j["objects"]) {
        descs.push_back(ObjectDesc::parse(o, file.string()));
        dryRun(registry_, descs.back(), file.string());
    }
    // Parsing and the dry run are over by now, so a bad file has thrown with the old scene still
    // intact.
    for (auto& r : roots_)
        if (!r->persistent()) r->destroy();
    sweep();
    // Set before the objects are created, so their awake() already sees the new name.
    sceneName_ = name;
    for (auto& s : descs) instantiate(s);
}

std::optional<ObjectDesc> Engine::loadTemplate(const std::string& path) const {
    auto file = resourceRoot_ / "templates" / (path + ".json");
    // A missing template is an ordinary answer, whereas one that can't be parsed throws.
    if (!std::filesystem::exists(file)) return std::nullopt;
    return ObjectDesc::parse(readJson(file), file.string());
}

namespace {
// Builds the tree with every component constructed and configured, before any creation step.
SceneObject& build(Engine& e, const ObjectDesc& desc, SceneObject* parent,
                   std::vector<Component*>& created, const ComponentRegistry& reg) {
    SceneObject& o = e.createObject(desc.name, parent);
    o.setActive(desc.active);
    for (auto& c : desc.components) {
        auto comp = reg.create(c, desc.name);  // checked by the dry run of a scene
        // The raw pointer is noted before ownership moves to the object. The list ends up with
        // parents before children, which is the order instantiate() wakes them in.
        created.push_back(comp.get());
        Steps::attachQuiet(o, std::move(comp));
    }
    for (auto& child : desc.children) build(e, child, &o, created, reg);
    return o;
}
}  // namespace

SceneObject& Engine::instantiate(const ObjectDesc& desc, SceneObject* parent) {
    std::vector<Component*> created;
    SceneObject& root = build(*this, desc, parent, created, registry_);
    for (auto* c : created) {
        // An earlier awake() may have destroyed this component. After its own awake() the state is
        // asked again, since that may have disabled it; start() is left to runStarts().
        if (!c->alive()) continue;
        Steps::awake(*c);
        if (c->isActiveAndEnabled()) Steps::enable(*c);
    }
    return root;
}

}  // namespace engine
