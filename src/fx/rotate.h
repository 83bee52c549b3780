#pragma once
// Spins its object about the object's own axes at a constant rate, only while some camera sees
// it: becoming visible enables the component, becoming invisible to every camera disables it,
// and a disabled component takes no frame step.
#include "engine/core/component.h"
#include "engine/core/math.h"

class Rotate : public engine::Component {
  public:
    // Degrees per second about the object's own x, y and z axes.
    engine::Vector3 _RotateSpeed{0, 0, 180};

    std::string typeName() const override { return "Rotate"; }

  protected:
    void start() override;
    void update() override;
    void onBecameVisible() override { setEnabled(true); }
    void onBecameInvisible() override { setEnabled(false); }
};
