// Runs the script-side network benchmarks and ends with each goal's row from interleaved pairs.
#include "bench/net/script_bench.h"
#include "bench/support/pairs.h"
#include "engine/core/log.h"
#include "src/net/wrap_net.h"

namespace net_script_bench {

engine::lua::State& scriptState() {
    static engine::lua::State* state = [] {
        auto* s = new engine::lua::State();
        Korvane::bindNetwork(s->L());
        return s;
    }();
    return *state;
}

}  // namespace net_script_bench

int main(int argc, char** argv) {
    engine::messageLog::setStderrSink(false);
    return bench_support::pairsMain(argc, argv);
}
