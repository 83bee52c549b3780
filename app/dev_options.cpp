/*
 * Handles a script programmer's switches. parseDevOption fills a DevOptions from one argument at a
 * time, and developmentRun later settles from it and the platform whether the run is a development
 * one.
 */
#include "app/dev_options.h"

#include <stdexcept>

namespace player {

bool developmentRun(const DevOptions& d, engine::RuntimePlatform p) {
    // An explicit --dev or --no-dev outranks the test run and platform rules below; an unset
    // optional is not the same as false.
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
        // Polling switches watching on too, so --watch-poll works without --watch.
        d.watch = d.watchPoll = true;
    } else if (a == "--run-tests") {
        // Checked before i moves, so a trailing --run-tests throws instead of reading past the
        // arguments.
        if (i + 1 >= args.size()) throw std::invalid_argument(a + " needs a folder");
        d.testDir = args[++i];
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
           "                        on a stepped clock; exits 1 when a test fails\n";
}

}  // namespace player
