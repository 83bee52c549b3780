#pragma once
// An engine on a hand-stepped clock with one component to run fetch tasks on.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "engine/core/engine.h"
#include "engine/io/fetch.h"
#include "tests/support/log_capture.h"

namespace io_test {

class Host : public engine::Component {
  public:
    std::function<void()> onUpdate;

  protected:
    void update() override {
        if (onUpdate) onUpdate();
    }
};

class FetchTest : public ::testing::Test {
  protected:
    testing_support::LogCapture log;
    engine::ManualClock clock;
    engine::Engine engine{&clock};
    Host& host = engine.createObject("host").addComponent<Host>();

    // Runs one fetch in a task and steps frames (waiting for the network between them) until
    // it is in; `dt` of game time passes per frame.
    engine::FetchResult fetchNow(const std::string& url, const engine::FetchOptions& o = {},
                                 double dt = 0.01, int maxFrames = 3000) {
        std::optional<engine::FetchResult> got;
        auto body = [&]() -> engine::Task { got = co_await engine::fetch(url, o); };
        engine::TaskRef task = host.startTask(body());
        for (int i = 0; i < maxFrames && !got; ++i) {
            engine::waitForNetwork(0.02);
            engine.step(dt);
        }
        if (!got) {
            task.stop();  // its frame refers to this call's locals
            ADD_FAILURE() << "fetch of " << url << " did not finish";
            return {};
        }
        return std::move(*got);
    }
};

}  // namespace io_test
