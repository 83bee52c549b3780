#pragma once
// The component the application starts with (scene "InitScene", object "Driver"): shows the
// loading background, sets up logging, the desktop console and the first-run extraction, and
// forwards every frame, fixed step, late step and pause to the script hook "cshapeCallLua".
#include <memory>

#include "engine/canvas/image.h"
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/registry.h"
#include "engine/core/scene_object.h"
#include "engine/core/task.h"
#include "src/diag/console_switch.h"

namespace Ambrel {

class Driver : public engine::Component {
  public:
    bool useConsole = true;
    std::unique_ptr<ConsoleSwitch> _consoleSwitch;
    engine::Ref<engine::canvas::Image> loadBg;
    engine::Ref<engine::SceneObject> imgGo;

    engine::Task loadFirstBg();
    void initConfig();
    void initConsole();
    void initLua();

    std::string typeName() const override { return "Driver"; }

  protected:
    void awake() override;
    void update() override;
    void fixedUpdate() override;
    void lateUpdate() override;
    void onPause(bool paused) override;
    void onDestroy() override;
};

// Throws the running game away and starts it again from "InitScene".
class Restart : public engine::Component {
  public:
    std::string typeName() const override { return "Restart"; }

  protected:
    void start() override;
};

// The boot components by the names scenes use.
void registerBootComponents(engine::ComponentRegistry& registry);

}  // namespace Ambrel
