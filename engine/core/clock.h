#pragma once
// Where the frame loop's time comes from: the real steady clock, or a clock that only moves
// when a test or a repeatable run steps it.
#include <chrono>

namespace engine {

class Clock {
  public:
    virtual ~Clock() = default;
    virtual double now() const = 0;  // seconds
    virtual bool manual() const = 0;
};

class RealClock final : public Clock {
  public:
    double now() const override {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    }
    bool manual() const override { return false; }

  private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

class ManualClock final : public Clock {
  public:
    double now() const override { return t_; }
    bool manual() const override { return true; }
    void step(double dt) { t_ += dt; }

  private:
    double t_ = 0;
};

// The frame's view of time, as components read it.
struct FrameTime {
    float deltaTime = 0;           // seconds since the previous frame (fixed step inside one)
    float fixedDeltaTime = 0.02f;  // length of a fixed step
    double time = 0;               // game time at the start of this frame
    double realtimeSinceStartup = 0;
    unsigned long long frameCount = 0;
    bool inFixedStep = false;
};

}  // namespace engine
