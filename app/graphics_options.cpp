/*
 * Turns graphics arguments into a GraphicsOptions and rejects values or pairs that cannot work.
 * The caller offers arguments to parseGraphicsOption one by one; it consumes an option with its
 * values or returns false so that the caller can try other options. checkGraphicsOptions must run
 * after the last argument, because a conflict may come from options in either order.
 */
#include "app/graphics_options.h"

#include <charconv>
#include <stdexcept>

namespace player {
namespace {

// Reads the characters [from, to) of text as one side of the size; `all` is the whole value, used
// only in the message. An empty side, as in "x720", fails here too.
int dimension(const std::string& text, std::size_t from, std::size_t to, const std::string& all) {
    int v = 0;
    auto [end, ec] = std::from_chars(text.data() + from, text.data() + to, v);
    // end must reach the end of the range, or "720p" would pass as 720.
    if (ec != std::errc{} || end != text.data() + to || v < 1 || v > 16384)
        throw std::invalid_argument("--size expects WIDTHxHEIGHT (1 to 16384 each), got '" + all +
                                    "'");
    return v;
}

}  // namespace

std::string graphicsUsage() {
    return "  --window              open a window (the default when a display exists)\n"
           "  --headless            no window: offscreen rendering (or none with --renderer null)\n"
           "  --size WxH            the screen size in pixels (default 1280x720)\n"
           "  --renderer NAME       gl (OpenGL ES 3.0, default) or null (draws nothing)\n"
           "  --screenshot FILE     the last frame as a PNG file when the run ends\n"
           "  --screenshot-every N DIR\n"
           "                        every Nth frame as DIR/frame-NNNNNN.png\n"
           "  --no-render-targets   the device reports no render-target support\n"
           "  --no-image-effects    the device reports no image-effect support\n"
           "  --unsupported-shader NAME\n"
           "                        the device reports this shader unsupported (repeatable)\n";
}

bool parseGraphicsOption(GraphicsOptions& g, const std::vector<std::string>& args, std::size_t& i) {
    const std::string& a = args[i];
    // Steps i onto the next argument and returns it. `a` still refers to the option's own name, so
    // messages stay right after i has moved.
    auto value = [&]() -> const std::string& {
        if (i + 1 >= args.size()) throw std::invalid_argument(a + " needs a value");
        return args[++i];
    };
    if (a == "--window") {
        g.window = true;
    } else if (a == "--headless") {
        g.headless = true;
    } else if (a == "--size") {
        const std::string& v = value();
        // Splits at the first 'x': in "1280x720" it is at 4, so the width is characters 0 to 3 and
        // the height starts at 5. In "640x480x2" the height part is "480x2", which dimension()
        // refuses.
        auto x = v.find('x');
        if (x == std::string::npos)
            throw std::invalid_argument("--size expects WIDTHxHEIGHT (1 to 16384 each), got '" + v +
                                        "'");
        g.width = dimension(v, 0, x, v);
        g.height = dimension(v, x + 1, v.size(), v);
    } else if (a == "--renderer") {
        const std::string& v = value();
        if (v == "gl")
            g.renderer = Renderer::Gl;
        else if (v == "null")
            g.renderer = Renderer::Null;
        else
            throw std::invalid_argument("unknown renderer '" + v + "' (gl or null)");
    } else if (a == "--screenshot") {
        g.screenshot = value();
    } else if (a == "--screenshot-every") {
        const std::string& n = value();
        std::uint64_t every = 0;
        auto [end, ec] = std::from_chars(n.data(), n.data() + n.size(), every);
        // Zero is refused because screenshotEvery uses 0 as its unset default.
        if (ec != std::errc{} || end != n.data() + n.size() || every == 0)
            throw std::invalid_argument("--screenshot-every expects a frame count above 0, got '" +
                                        n + "'");
        g.screenshotEvery = every;
        // The second value() call takes the folder, so this option consumes three arguments in
        // all.
        g.screenshotDir = value();
    } else if (a == "--no-render-targets") {
        g.noRenderTargets = true;
    } else if (a == "--no-image-effects") {
        g.noImageEffects = true;
    } else if (a == "--unsupported-shader") {
        g.unsupportedShaders.push_back(value());
    } else {
        return false;
    }
    return true;
}

void checkGraphicsOptions(const GraphicsOptions& g) {
    // Both flags default to false, so a run that names neither passes.
    if (g.window && g.headless)
        throw std::invalid_argument("--window and --headless exclude each other");
    if (g.window && g.renderer == Renderer::Null)
        throw std::invalid_argument("--window needs the gl renderer");
}

}  // namespace player
