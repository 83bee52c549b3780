/*
 * Records the order in which an engine calls its components' lifecycle methods, so a test can
 * compare it with an expected list. Components made through the fixture append to one trace, which
 * keeps the order across objects. A test adds recorders, drives the engine, then takes the trace.
 */
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "tests/support/log_capture.h"

namespace core_test {

// Writes every step it gets into a shared trace as "tag.step".
class Recorder : public engine::Component {
  public:
    Recorder(std::vector<std::string>& trace, std::string tag)
        : trace_(trace), tag_(std::move(tag)) {}
    std::function<void()> onUpdate;  // extra work inside update()

  protected:
    void awake() override { note("awake"); }
    void onEnable() override { note("onEnable"); }
    void start() override { note("start"); }
    void fixedUpdate() override { note("fixed"); }
    // The step is noted before the hook runs, so whatever the hook causes to be recorded follows
    // "tag.update".
    void update() override {
        note("update");
        if (onUpdate) onUpdate();
    }
    void lateUpdate() override { note("late"); }
    // One callback gives two names: tag "a" records "a.pause" for true and "a.resume" for false.
    void onPause(bool p) override { note(p ? "pause" : "resume"); }
    void onDisable() override { note("onDisable"); }
    void onBecameVisible() override { note("visible"); }
    void onBecameInvisible() override { note("invisible"); }
    void onDestroy() override { note("onDestroy"); }

  private:
    void note(const char* step) { trace_.push_back(tag_ + "." + step); }
    // A reference, so the vector must outlive the component.
    std::vector<std::string>& trace_;
    std::string tag_;
};

class CoreTest : public ::testing::Test {
  protected:
    // Declared before the engine: its tear-down still logs and records.
    testing_support::LogCapture log;
    std::vector<std::string> trace;
    engine::ManualClock clock;
    engine::Engine engine{&clock};

    Recorder& recorder(engine::SceneObject& o, const std::string& tag) {
        return o.addComponent<Recorder>(trace, tag);
    }
    // Empties the trace as it returns it, so the next call holds only later steps.
    std::vector<std::string> take() { return std::exchange(trace, {}); }
};

}  // namespace core_test
