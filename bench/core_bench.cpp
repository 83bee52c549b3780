// Baselines of the frame loop: an empty frame over many idle components, and the cost of a
// frame task from start to finish.
#include <benchmark/benchmark.h>

#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace {

// Overrides nothing, so the frames measure the engine's own cost of carrying components.
class Idle : public engine::Component {};

void emptyFrame1000Components(benchmark::State& state) {
    engine::messageLog::setStderrSink(false);
    engine::ManualClock clock;
    engine::Engine e(&clock);
    for (int i = 0; i < 1000; ++i) e.createObject("o" + std::to_string(i)).addComponent<Idle>();
    // One step before the timing, so that first-frame work on the new objects stays out of the
    // result.
    e.step(0.001);
    for (auto _ : state) e.step(0.001);  // below a fixed step: update and late only
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(emptyFrame1000Components);

// Differs from emptyFrame1000Components only in its step, twenty times as long, so the gap between
// the two rows is what the longer step adds.
void emptyFrameWithFixedStep1000Components(benchmark::State& state) {
    engine::messageLog::setStderrSink(false);
    engine::ManualClock clock;
    engine::Engine e(&clock);
    for (int i = 0; i < 1000; ++i) e.createObject("o" + std::to_string(i)).addComponent<Idle>();
    e.step(0.02);
    for (auto _ : state) e.step(0.02);
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(emptyFrameWithFixedStep1000Components);

// Holds done by reference across the suspension, so the counter must outlive the task.
engine::Task oneFrame(int& done) {
    co_await engine::nextFrame();
    ++done;
}

void startAndFinish100kTasks(benchmark::State& state) {
    engine::messageLog::setStderrSink(false);
    engine::ManualClock clock;
    engine::Engine e(&clock);
    auto& host = e.createObject("host").addComponent<Idle>();
    int done = 0;
    for (auto _ : state) {
        for (int i = 0; i < 100000; ++i) host.startTask(oneFrame(done));
        e.step(0.001);
    }
    // The counter runs across all iterations: after three it must be 300000. A task that did not
    // finish within its iteration's single step would leave it short at the end.
    if (done != 100000 * int(state.iterations())) state.SkipWithError("tasks lost");
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(startAndFinish100kTasks)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
