#pragma once
// The options of a game script programmer's run: errors on screen, reload on save, and the
// game's own tests.
#include <optional>
#include <string>
#include <vector>

#include "engine/platform/platform.h"

namespace player {

struct DevOptions {
    std::optional<bool> development;     // --dev / --no-dev; unset: by the platform
    bool watch = false;                  // --watch
    bool watchPoll = false;              // --watch-poll: scan instead of the kernel's notices
    std::string testDir;                 // --run-tests DIR
    std::string testFilter;              // --filter TEXT
    int shardIndex = 1, shardCount = 1;  // --shard K/N
    std::string junit;                   // --junit FILE
    bool testLog = false;                // --verbose: the game's log on the terminal in a test run
    bool realTime = false;               // --real-time: the real clock in a test run
};

// A development run shows script errors on screen: on the desktop identities unless turned
// off, on a phone's only when asked for, since players there must never see them.
bool developmentRun(const DevOptions& d, engine::RuntimePlatform p);

// Takes args[i] (and its value, moving i past it) when it is one of these options.
bool parseDevOption(DevOptions& d, const std::vector<std::string>& args, std::size_t& i);
std::string devUsage();

}  // namespace player
