/*
 * Turns the debugger's command-line words into a DebugRunOptions, one option per call, and
 * supplies the matching usage text. The caller owns the index: false leaves it untouched, and true
 * leaves it on the last word taken, so the caller's own increment moves on.
 */
#include "app/debug_options.h"

#include <charconv>
#include <stdexcept>

namespace player {

bool parseDebugOption(DebugRunOptions& d, const std::vector<std::string>& args, std::size_t& i) {
    const std::string& a = args[i];
    if (a == "--debug-wait") {
        // Asking to wait also turns the debugger on, with the port left as it is.
        d.on = d.wait = true;
        return true;
    }
    if (a != "--debug") return false;
    d.on = true;
    // The port is optional: a following word that is not a number is the package or an option.
    if (i + 1 < args.size()) {
        const std::string& v = args[i + 1];
        int port = 0;
        auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), port);
        // from_chars stops at the first character it cannot use, so "47x" yields 47 and only the
        // end test keeps it from passing as a port.
        if (ec == std::errc{} && end == v.data() + v.size()) {
            if (port < 0 || port > 65535)
                throw std::invalid_argument("--debug expects a port from 0 to 65535, got '" + v +
                                            "'");
            d.port = port;
            ++i;
        }
    }
    return true;
}

std::string debugUsage() {
    return "Debugging the scripts from an editor (docs/debugging.md):\n"
           "  --debug [PORT]        serve the Debug Adapter Protocol on 127.0.0.1:PORT (default\n"
           "                        4711; 0: any free port, named in the log)\n"
           "  --debug-wait          with --debug: hold the game before it starts until an\n"
           "                        editor has attached\n";
}

}  // namespace player
