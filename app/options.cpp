/*
 * Turns the argument list into one Options value, or throws std::invalid_argument with the text to
 * show. A single pass tries each option word against those known here and those of the graphics,
 * development, debugger and profile parsers, which share the index and move it past the values
 * they take. Checks that involve several options wait until the pass is over, so the order on the
 * command line does not matter to them.
 */
#include "app/options.h"

#include <charconv>
#include <cmath>
#include <stdexcept>
#include <type_traits>

namespace player {
namespace {

// Reads the whole of text as a T: "10x" fails because parsing stops before the x. For an unsigned
// T, from_chars accepts no minus sign, so "-5" is refused as unreadable rather than wrapping to a
// huge count.
template <class T>
T number(const std::string& opt, const std::string& text) {
    T v{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    bool good = ec == std::errc{} && end == text.data() + text.size();
    if constexpr (std::is_floating_point_v<T>) {
        // from_chars takes "nan" and "inf": a run limit of NaN never ends, and a NaN time step
        // would pass every "> 0" test only to fall through to the real clock.
        if (!good || !std::isfinite(v) || v < 0)
            throw std::invalid_argument(opt + " expects a finite non-negative number, got '" +
                                        text + "'");
    } else if (!good || v < 0) {
        throw std::invalid_argument(opt + " expects a non-negative number, got '" + text + "'");
    }
    return v;
}

}  // namespace

// The parts are joined with nothing between them, so each has to end in a newline.
std::string usage() {
    return "usage: ambrel [options] PACKAGE\n"
           "  PACKAGE               the application package folder (scenes/, templates/, assets/)\n"
           "  --platform NAME       linux, windows, windows-editor, osx, osx-editor,\n"
           "                        linux-editor, android or ios (default: linux)\n"
           "  --data-dir DIR        the data folder: every file the run writes goes under it\n"
           "  --apk FILE            the application package of an android run: a zip holding\n"
           "                        assets/..., read through jar: URLs as on a phone\n"
           "  --app-version V       the application version (default 1.0.0)\n"
           "  --frames N            stop after N frames\n"
           "  --seconds S           stop after S seconds of game time\n"
           "  --fixed-dt SECONDS    step time by this much per frame (repeatable runs; at least\n"
           "                        0.0001)\n"
           "  --help                this text\n" +
           graphicsUsage() + devUsage() + debugUsage() + profileUsage();
}

// With --run-tests the answer is true even beside --window, since the test folder alone is enough.
bool boundedRun(const Options& o) {
    return o.frames > 0 || o.seconds > 0 || o.headless || o.graphics.headless ||
           o.graphics.renderer == Renderer::Null || !o.dev.testDir.empty();
}

Options parseOptions(const std::vector<std::string>& args) {
    Options o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Moves i onto the value, so the loop's increment then skips it; a keeps referring to the
        // option word, which the messages rely on.
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size()) throw std::invalid_argument(a + " needs a value");
            return args[++i];
        };
        // Parsing goes on after --help, so a bad word further along still throws.
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--platform") {
            const auto& v = value();
            auto p = engine::parsePlatform(v);
            if (!p) throw std::invalid_argument("unknown platform '" + v + "'");
            o.platform = *p;
        } else if (a == "--data-dir") {
            o.dataDir = value();
        } else if (a == "--apk") {
            o.apk = value();
        } else if (a == "--app-version") {
            o.appVersion = value();
        } else if (a == "--headless") {
            // This branch stands ahead of the graphics parser, which therefore does not get the
            // word, so its flag has to be set here too.
            o.headless = true;
            o.graphics.headless = true;
        } else if (parseGraphicsOption(o.graphics, args, i)) {
        } else if (parseDevOption(o.dev, args, i)) {
        } else if (parseDebugOption(o.debug, args, i)) {
        } else if (parseProfileOption(o.profile, args, i)) {
        } else if (a == "--shot-dir") {
            o.shotDir = value();
        } else if (a == "--frames") {
            o.frames = number<std::uint64_t>(a, value());
        } else if (a == "--seconds") {
            o.seconds = number<double>(a, value());
        } else if (a == "--fixed-dt") {
            // An explicit 0 is refused by the minimum below, which leaves 0 to mean that no step
            // was given.
            o.fixedDt = number<double>(a, value());
            // A step so small that adding it leaves the clock where it was would never reach
            // --seconds; a tenth of a millisecond is far below any frame a game meets.
            if (o.fixedDt < kMinFixedDt)
                throw std::invalid_argument("--fixed-dt must be at least 0.0001 seconds");
        } else if (a.starts_with("-")) {
            // Reached only when nothing above has taken the word, so a new option must be tested
            // before this branch.
            throw std::invalid_argument("unknown option '" + a + "'");
        } else if (o.package.empty()) {
            o.package = a;
        } else {
            throw std::invalid_argument("more than one package given: '" + a + "'");
        }
    }
    if (!o.help && o.package.empty()) throw std::invalid_argument("no package given");
    checkGraphicsOptions(o.graphics);
    if (o.profile.traceEvents && o.profile.trace.empty())
        throw std::invalid_argument("--trace-events is for --trace");
    // Options are recognised as given by differing from their defaults, so --shard 1/1 passes here
    // without --run-tests.
    if (o.dev.testDir.empty() && (!o.dev.testFilter.empty() || o.dev.shardCount > 1 ||
                                  !o.dev.junit.empty() || o.dev.testLog || o.dev.realTime))
        throw std::invalid_argument(
            "--filter, --shard, --junit, --verbose and --real-time are for --run-tests");
    if (!o.apk.empty() && o.platform != engine::RuntimePlatform::Android)
        throw std::invalid_argument("--apk is for --platform android");
    // Together with the check above, an Android run and --apk require each other; --help lifts
    // only this half.
    if (!o.help && o.apk.empty() && o.platform == engine::RuntimePlatform::Android)
        throw std::invalid_argument("an android run needs its application package: --apk FILE");
    return o;
}

}  // namespace player
