#pragma once
// Shared by the script-side network benchmarks: a Lua state with the network classes, peers run
// as child processes that time their own loops, and a loopback server that floods one client.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/support/child_process.h"
#include "bench/support/flood_server.h"
#include "engine/lua/state.h"

extern char** environ;

namespace net_script_bench {

// The state the script side runs in: the network classes bound, `code` run once.
engine::lua::State& scriptState();

using bench_support::runChild;

using bench_support::FloodServer;

}  // namespace net_script_bench
