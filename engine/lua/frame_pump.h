#pragma once
// The frame pump: runs the scripts' frame handler lists. Every frame it runs UpdateBeat with the
// frame time, after the frame's updates LateUpdateBeat, every fixed step FixedUpdateBeat with the
// fixed step's time; after every frame it releases the references that dropped C++ handles held.
#include <memory>

#include "engine/core/component.h"
#include "engine/lua/script_function.h"

namespace engine::lua {

class StateData;
class State;

class FramePump : public Component {
  public:
    // Starts pumping `state`, whose runtime must have been started.
    void attach(State& state);
    // Clears the handler lists and forgets the state. Safe to call again, and after the state
    // was closed.
    void stop();
    bool pumping() const { return stateData_ != nullptr; }

    std::string typeName() const override { return "FramePump"; }

  protected:
    void update() override;
    void lateUpdate() override;
    void fixedUpdate() override;
    void onDestroy() override { stop(); }

  private:
    Task releaseAfterFrames();
    void run(const ScriptFunction& fn, double dt, const char* zone);

    std::shared_ptr<StateData> stateData_;
    ScriptFunction update_, late_, fixed_, clear_;
    TaskRef releaser_;
};

}  // namespace engine::lua
