#pragma once
// Script tasks: Lua coroutines whose waits (seconds of game time, frames, the next fixed step,
// the end of the frame) are engine frame tasks of one component, the task runner. When the wait
// is over the frame task resumes the coroutine; when the runner is destroyed its frame tasks go
// with it and the coroutines are never resumed. The Lua half is scripts/runtime/tasks.lua.
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/task.h"
#include "engine/lua/lua_api.h"

namespace engine::lua {

class StateData;

class Tasks {
  public:
    enum Kind { Seconds = 1, Frames = 2, FixedStep = 3, EndOfFrame = 4 };

    explicit Tasks(StateData& stateData) : stateData_(stateData) {}

    void setRunner(Component* runner) { runner_ = runner; }
    Component* runner() const { return runner_.get(); }
    // Puts the primitives into package.loaded["runtime.native"].
    void install(lua_State* L);
    // Stops every waiting script task (the state is closing).
    void stopAll();
    std::size_t waiting() const { return pending_.size(); }

  private:
    struct Pending {
        std::uint64_t serial;
        TaskRef task;
    };
    struct Release;

    static int schedule(lua_State* L);
    static int stop(lua_State* L);
    static int invoke(lua_State* L);
    static Task waitThenResume(std::shared_ptr<StateData> stateData, lua_State* co, int ref,
                               Kind kind, double amount, std::uint64_t serial);
    static void resume(StateData& stateData, lua_State* co, int ref);

    StateData& stateData_;
    Ref<Component> runner_;
    std::unordered_map<const lua_State*, Pending> pending_;
    std::uint64_t serial_ = 0;
};

}  // namespace engine::lua
