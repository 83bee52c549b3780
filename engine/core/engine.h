#pragma once
// The frame loop and the world it steps. One frame, in this order:
//   1. time            deltaTime from the clock
//   2. events          queued pause/resume and native messages, then the Events phase (window,
//                      input, transfers)
//   3. start           start() of components that have not started
//   4. fixed steps     zero or more fixedUpdate() (every fixedDeltaTime of game time), each
//                      followed by the tasks waiting for a fixed step
//   5. start + update  start() of components attached since, then update()
//   6. tasks           tasks waiting for the next frame or for seconds, fetches done, then due
//                      delayed calls
//   7. late update     lateUpdate()
//   8. canvas          the Canvas phase (layout, mesh rebuild)
//   9. render          the Render phase (cameras)
//  10. end of frame    tasks waiting for the end of the frame
//  11. present         the Present phase (readback, showing the frame)
//  12. destruction     onDisable/onDestroy of destroyed components, memory released; a scene
//                      load asked for during the frame happens here
//  13. pacing          sleep to the target frame rate (real clock only)
// Destroying anything during any step is safe: it is only marked, and released in step 12.
//
// The work is split by job: frame_loop.cpp runs the frame and its events, world.cpp holds the
// object tree and its destruction, scene_loading.cpp reads scenes and templates, the Scheduler
// keeps task waits and delayed calls, FramePhases the functions other subsystems run per frame.
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/component.h"
#include "engine/core/frame_phases.h"
#include "engine/core/registry.h"
#include "engine/core/scene_object.h"
#include "engine/core/scheduler.h"
#include "engine/core/task.h"

namespace engine {

class Engine {
  public:
    // Uses `clock` (not owned) or, when null, a real clock of its own.
    explicit Engine(Clock* clock = nullptr);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The engine of this process, or nullptr. There is at most one at a time.
    static Engine* current();

    const FrameTime& time() const { return time_; }
    Clock& clock() const { return *clock_; }
    ComponentRegistry& registry() { return registry_; }

    // One frame of the loop. step(dt) moves a manual clock by dt first.
    void runFrame();
    void step(double dt);
    void quit() { quit_ = true; }
    bool quitting() const { return quit_; }

    // --- the world
    SceneObject& createObject(std::string name, SceneObject* parent = nullptr);
    std::size_t rootCount() const { return roots_.size(); }
    SceneObject* root(std::size_t i) const { return roots_.at(i).get(); }
    // An active object by name or slash path over the loaded scene and the persistent objects.
    SceneObject* find(std::string_view nameOrPath, bool includeInactive = false) const;

    // --- resources: scenes/<name>.json and templates/<path>.json under the resource root
    void setResourceRoot(std::filesystem::path root) { resourceRoot_ = std::move(root); }
    const std::filesystem::path& resourceRoot() const { return resourceRoot_; }
    // Replaces the loaded scene; persistent objects stay. Inside a frame it happens in the
    // destruction step of that frame, otherwise at once. Throws when the scene is missing.
    void loadScene(const std::string& name);
    const std::string& sceneName() const { return sceneName_; }
    // A template by resource path, or nullopt when there is none. Throws for a path that is
    // absolute or climbs out of the templates with "..".
    std::optional<ObjectDesc> loadTemplate(const std::string& path) const;
    SceneObject& instantiate(const ObjectDesc& desc, SceneObject* parent = nullptr);

    // --- events from the platform, delivered in step 2 of the next frame (any thread)
    void queuePause(bool paused);
    void queueMessage(std::string object, std::string method, std::string text);
    // queueMessage on the engine that runs now, from any thread; false when none runs. Safe
    // against the engine being destroyed meanwhile, which Engine::current() alone is not.
    static bool queueMessageToCurrent(std::string object, std::string method, std::string text);

    // --- the subsystems' places in the frame (see frame_phases.h)
    FramePhases& phases() { return phases_; }

    // --- used by components and tasks
    Scheduler& scheduler() { return scheduler_; }
    // Reports an exception that escaped a step, a task, a delayed call or a phase function;
    // the loop goes on.
    static void reportException(std::exception_ptr e, const std::string& where);

  private:
    friend class SceneObject;
    friend class Component;
    friend struct Steps;

    struct PendingMessage {
        std::string object, method, text;
    };

    void registerComponent(Component* c) { components_.push_back(c); }
    void markForSweep(SceneObject* o) { dyingObjects_.push_back(o); }
    void markForSweep(Component* c) { dyingComponents_.push_back(c); }
    std::unique_ptr<SceneObject> detachRoot(SceneObject* o);
    void freeObject(SceneObject* o);
    void deliverEvents();
    void runStarts();
    void runFixedSteps();
    void sweep();
    void performSceneLoad(const std::string& name);
    void destroyAllNow();
    void pace(double frameStart);

    Clock* clock_;
    std::unique_ptr<Clock> ownClock_;
    FrameTime time_;
    double lastNow_ = 0;
    double fixedAccumulator_ = 0;
    bool inFrame_ = false;
    bool quit_ = false;

    ComponentRegistry registry_;
    std::filesystem::path resourceRoot_;
    std::string sceneName_;
    std::optional<std::string> pendingScene_;

    std::vector<std::unique_ptr<SceneObject>> roots_;
    std::vector<Component*> components_;  // every attached component, in attach order
    std::vector<SceneObject*> dyingObjects_;
    std::vector<Component*> dyingComponents_;

    Scheduler scheduler_{time_};
    FramePhases phases_;

    std::mutex eventMutex_;
    std::deque<bool> pauses_;
    std::deque<PendingMessage> messages_;
};

}  // namespace engine
