#pragma once
// Base of everything attached to a scene object. The engine calls the protected steps; a
// subclass overrides the ones it needs. Every step runs on the main thread.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/task.h"

namespace engine {

class SceneObject;
class Engine;

class Component : public Object {
  public:
    Component() = default;
    ~Component() override;

    SceneObject& sceneObject() const { return *owner_; }
    Engine& engine() const;

    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    bool isActiveAndEnabled() const;
    // False from the moment destroy() was called on it or its scene object.
    bool destroyed() const { return !alive(); }

    // Removes this component at the end of the frame; it gets no further steps.
    void destroy();

    // Starts a frame task: its first step runs before this returns.
    TaskRef startTask(Task task);
    void stopAllTasks();
    std::size_t runningTasks() const { return tasks_.size(); }

    // Runs `fn` once on the main thread after `delay` seconds of game time; `name` is the key
    // that cancelInvoke uses. `repeat` > 0 runs it again every `repeat` seconds.
    void invoke(std::string name, double delay, std::function<void()> fn, double repeat = 0);
    void cancelInvoke(std::string_view name);
    void cancelAllInvokes();
    bool isInvoking(std::string_view name) const;

    // The type's name as messages show it.
    virtual std::string typeName() const;
    // "Type.step on 'object/path'": where a failure of one of its steps or handlers came from.
    std::string where(std::string_view step) const;

  protected:
    virtual void awake() {}
    virtual void onEnable() {}
    virtual void start() {}
    virtual void fixedUpdate() {}
    virtual void update() {}
    virtual void lateUpdate() {}
    virtual void onPause(bool /*paused*/) {}
    virtual void onDisable() {}
    virtual void onBecameVisible() {}
    virtual void onBecameInvisible() {}
    virtual void onDestroy() {}
    // A message addressed by method name (native SDK callbacks); true when it was handled.
    virtual bool onMessage(std::string_view /*method*/, std::string_view /*text*/) { return false; }

  private:
    friend class SceneObject;
    friend class Engine;
    friend class TaskRef;
    friend struct Steps;

    void finishTask(TaskState& s);
    void killTask(TaskState& s);
    void markDying();

    SceneObject* owner_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool onEnableCalled_ = false;
    std::vector<std::shared_ptr<TaskState>> tasks_;
};

}  // namespace engine
