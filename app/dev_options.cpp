/*
 * Collects the switches of a script programmer's run into DevOptions and settles from them whether
 * errors go on screen. parseDevOption looks at one option per call and hands slices on to
 * parseShard; it answers false, with the index unmoved, when the word is none of its own. Apart
 * from the shard range the values are only stored, so whether they fit together is for the caller
 * to check.
 */
#include "app/dev_options.h"

#include <charconv>
#include <stdexcept>

namespace player {
namespace {

// "K/N": the K-th of N slices, 1 <= K <= N.
void parseShard(DevOptions& d, const std::string& v) {
    auto slash = v.find('/');
    auto whole = [&](std::size_t from, std::size_t to, int& out) {
        auto [end, ec] = std::from_chars(v.data() + from, v.data() + to, out);
        return from < to && ec == std::errc{} && end == v.data() + to;
    };
    // The npos test has to come first: npos + 1 wraps to 0, and the second number would then be
    // read from the start of the text. "2/4" passes as slice 2 of 4, while "5/4", "0/4", "2/" and
    // "2/4x" throw. The numbers go straight into d, so a throw can leave it partly changed.
    if (slash == std::string::npos || !whole(0, slash, d.shardIndex) ||
        !whole(slash + 1, v.size(), d.shardCount) || d.shardCount < 1 || d.shardIndex < 1 ||
        d.shardIndex > d.shardCount)
        throw std::invalid_argument("--shard expects K/N with 1 <= K <= N, got '" + v + "'");
}

}  // namespace

bool developmentRun(const DevOptions& d, engine::RuntimePlatform p) {
    // An explicit choice wins over the tests below, so --dev keeps its effect even in a test run.
    if (d.development) return *d.development;
    if (!d.testDir.empty()) return false;  // a test run reports on its own
    return p != engine::RuntimePlatform::Android && p != engine::RuntimePlatform::IPhone;
}

bool parseDevOption(DevOptions& d, const std::vector<std::string>& args, std::size_t& i) {
    const std::string& a = args[i];
    if (a == "--dev") {
        d.development = true;
    } else if (a == "--no-dev") {
        d.development = false;
    } else if (a == "--watch") {
        d.watch = true;
    } else if (a == "--watch-poll") {
        // Polling has to imply watching, as main makes the watcher only when watch is set.
        d.watch = d.watchPoll = true;
    } else if (a == "--run-tests") {
        if (i + 1 >= args.size()) throw std::invalid_argument(a + " needs a folder");
        d.testDir = args[++i];
    } else if (a == "--verbose") {
        d.testLog = true;
    } else if (a == "--real-time") {
        d.realTime = true;
    } else if (a == "--filter" || a == "--shard" || a == "--junit") {
        if (i + 1 >= args.size()) throw std::invalid_argument(a + " needs a value");
        const std::string& v = args[++i];
        // Here a still refers to the option word, although i now stands on its value.
        if (a == "--filter")
            d.testFilter = v;
        else if (a == "--junit")
            d.junit = v;
        else
            parseShard(d, v);
    } else {
        return false;
    }
    return true;
}

std::string devUsage() {
    return "For script programmers:\n"
           "  --dev, --no-dev       a development run shows script errors over the game (default:\n"
           "                        on for the desktop platforms, off for android and ios)\n"
           "  --watch               restart the game when a script of the package or of the\n"
           "                        data directory changes (--watch-poll: scan for changes)\n"
           "  --run-tests DIR       run the Lua test files of DIR against the package, headless\n"
           "                        (unless --window) on a stepped clock; exits 1 when a test\n"
           "                        fails (docs/testing.md)\n"
           "  --filter TEXT         with --run-tests: only the tests whose name holds TEXT\n"
           "  --shard K/N           with --run-tests: the K-th of N slices of the test files\n"
           "                        (the same files on every machine)\n"
           "  --junit FILE          with --run-tests: the results as JUnit XML\n"
           "  --verbose             with --run-tests: the game's log on the terminal as it runs\n"
           "                        (a failing test shows its part of it anyway)\n"
           "  --real-time           with --run-tests: the real clock instead of the stepped one\n"
           "                        (long runs against live servers)\n"
           "  --shot-dir DIR        with --run-tests: where t.shot's pictures go (default .)\n";
}

}  // namespace player
