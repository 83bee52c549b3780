/*
 * Builds log texts from templates and caught exceptions. describe rethrows the exception to sort
 * it by type, errorText keeps only its text, and logCaught puts that text into the template and
 * passes the traceback separately.
 */
#include "src/net/messages.h"

#include "engine/core/log.h"
#include "engine/lua/errors.h"

namespace Korvane::socket::messages {

std::string format(std::string_view templ, std::string_view arg0) {
    std::string out;
    out.reserve(templ.size() + arg0.size());
    for (std::size_t i = 0; i < templ.size(); ++i) {
        char c = templ[i];
        // The argument is appended without being scanned, so braces inside it survive. The
        // template "{{0}}" yields "{0}": the first two characters collapse to one brace, 0 is
        // copied, and the last two collapse.
        if (c == '{' && templ.substr(i, 3) == "{0}") {
            out.append(arg0);
            i += 2;
        } else if ((c == '{' || c == '}') && i + 1 < templ.size() && templ[i + 1] == c) {
            out.push_back(c);
            ++i;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

namespace {
struct Described {
    std::string text;
    std::string traceback;
};
Described describe(std::exception_ptr e) {
    try {
        std::rethrow_exception(e);
    } catch (const engine::lua::ScriptError& x) {
        return {x.text(), x.traceback()};
    } catch (const std::exception& x) {
        return {x.what(), {}};
    } catch (...) {
        return {"unknown error", {}};
    }
}
}  // namespace

std::string errorText(std::exception_ptr e) {
    return describe(e).text;
}

void logCaught(std::string_view templ, std::exception_ptr e) {
    Described d = describe(e);
    engine::messageLog::log(engine::LogKind::Plain, format(templ, d.text), d.traceback);
}

}  // namespace Korvane::socket::messages
