#pragma once
// The engine's message log: the one place every layer reports to. Safe to call from any thread.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace engine {

enum class LogKind { Plain, Warning, Error, Assert, Exception };

std::string_view logKindName(LogKind kind);

struct LogMessage {
    LogKind kind;
    std::string_view text;
    std::string_view stackTrace;
};

using LogListener = std::function<void(const LogMessage&)>;

enum class ListenerScope {
    MainThread,  // hears only messages logged on the main thread
    AnyThread,   // hears every message, called on the thread that logged it
};

namespace messageLog {

void log(LogKind kind, std::string_view text, std::string_view stackTrace = {});
inline void plain(std::string_view text) {
    log(LogKind::Plain, text);
}
inline void warning(std::string_view text) {
    log(LogKind::Warning, text);
}
inline void error(std::string_view text) {
    log(LogKind::Error, text);
}
inline void exception(std::string_view text, std::string_view where) {
    log(LogKind::Exception, text, where);
}

using ListenerId = std::uint64_t;
ListenerId addListener(ListenerScope scope, LogListener listener);
void removeListener(ListenerId id);

// The default sink writes every message to stderr; tests that capture the log turn it off.
void setStderrSink(bool on);
// How the stderr sink writes a message; an empty writer restores the plain
// "[Kind] text" lines. Called under the sink's lock, one message at a time, on the thread
// that logged it.
using StderrWriter = std::function<void(const LogMessage&)>;
void setStderrWriter(StderrWriter writer);

// The thread that counts as the main thread (the one that runs the frame loop).
void setMainThread();
bool onMainThread();

}  // namespace messageLog
}  // namespace engine
