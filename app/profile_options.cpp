/*
 * Recognises the profiling flags one at a time for a caller that walks the argument list, stores
 * each in a ProfileOptions and supplies their help text. Bad input surfaces as
 * std::invalid_argument.
 */
#include "app/profile_options.h"

#include <charconv>
#include <stdexcept>

namespace player {

bool parseProfileOption(ProfileOptions& p, const std::vector<std::string>& args, std::size_t& i) {
    const std::string& a = args[i];
    if (a == "--stats") {
        p.stats = true;
        return true;
    }
    // An unknown argument leaves p and i untouched, so the caller can still try it against other
    // options.
    if (a != "--trace" && a != "--trace-events" && a != "--profile-lua") return false;
    if (i + 1 >= args.size()) throw std::invalid_argument(a + " needs a value");
    const std::string& v = args[++i];
    if (a == "--trace") {
        p.trace = v;
    } else if (a == "--profile-lua") {
        p.profileLua = v;
    } else {
        // from_chars stops at the first non-digit, so end must reach the end of the text: "4096x"
        // parses as 4096 but is refused. Overflow and a minus sign show up in ec.
        auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), p.traceEvents);
        if (ec != std::errc{} || end != v.data() + v.size() || p.traceEvents < 16 ||
            p.traceEvents > (std::size_t(1) << 26))
            throw std::invalid_argument(
                "--trace-events expects a count from 16 to 67108864, got '" + v + "'");
    }
    return true;
}

std::string profileUsage() {
    return "Profiling:\n"
           "  --trace FILE          record a frame trace (trace-event JSON, for Perfetto or the\n"
           "                        browsers' tracing pages), written at exit and on F9\n"
           "  --trace-events N      keep the last N events of the trace (default 262144)\n"
           "  --stats               show frame statistics over the game (F3 in a development run)\n"
           "  --profile-lua FILE    sample the Lua code; folded stacks into FILE at exit, and\n"
           "                        FILE.svg beside it where flamegraph.pl is installed\n";
}

}  // namespace player
