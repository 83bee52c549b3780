#pragma once
// The options of a run that an editor's debugger attaches to.
#include <cstddef>
#include <string>
#include <vector>

namespace player {

struct DebugRunOptions {
    bool on = false;    // --debug [PORT]
    int port = 4711;    // 0: one the system picks (the log names it)
    bool wait = false;  // --debug-wait: the game starts once an editor has attached
};

// Takes args[i] (and a port after --debug, when the next word is a number) when it is one of
// these options.
bool parseDebugOption(DebugRunOptions& d, const std::vector<std::string>& args, std::size_t& i);
std::string debugUsage();

}  // namespace player
