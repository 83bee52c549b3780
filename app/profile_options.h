#pragma once
// The options of the profiling tools: the frame trace, the statistics overlay and the Lua
// sampling profiler. All off unless asked for.
#include <cstddef>
#include <string>
#include <vector>

namespace player {

struct ProfileOptions {
    std::string trace;            // --trace FILE
    std::size_t traceEvents = 0;  // --trace-events N (0: the default ring)
    bool stats = false;           // --stats
    std::string profileLua;       // --profile-lua FILE
};

// Takes args[i] (and its value, moving i past it) when it is one of these options.
bool parseProfileOption(ProfileOptions& p, const std::vector<std::string>& args, std::size_t& i);
std::string profileUsage();

}  // namespace player
