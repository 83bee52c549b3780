#include "engine/core/log.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {
namespace {

struct Entry {
    messageLog::ListenerId id;
    ListenerScope scope;
    LogListener fn;
};
using List = std::vector<Entry>;

// Listeners are called without holding the lock: logging threads take a snapshot of the list,
// so a listener may log, add or remove listeners without deadlocking.
struct State {
    std::mutex mutex;
    std::shared_ptr<const List> listeners = std::make_shared<List>();
    messageLog::ListenerId nextId = 1;
    std::atomic<bool> stderrSink{true};
    std::atomic<std::thread::id> mainThread{std::this_thread::get_id()};
    std::mutex stderrMutex;
    messageLog::StderrWriter writer;  // guarded by stderrMutex
};

State& state() {
    static State* s = new State;  // never destroyed: threads may log during exit
    return *s;
}

thread_local int tDepth = 0;

}  // namespace

std::string_view logKindName(LogKind kind) {
    switch (kind) {
        case LogKind::Plain:
            return "Log";
        case LogKind::Warning:
            return "Warning";
        case LogKind::Error:
            return "Error";
        case LogKind::Assert:
            return "Assert";
        case LogKind::Exception:
            return "Exception";
    }
    return "Log";
}

namespace messageLog {

void log(LogKind kind, std::string_view text, std::string_view stackTrace) {
    auto& s = state();
    if (s.stderrSink.load(std::memory_order_relaxed)) {
        std::lock_guard lock(s.stderrMutex);
        if (s.writer) {
            try {
                s.writer(LogMessage{kind, text, stackTrace});
            } catch (...) {
                // A failing writer loses its line, not the logging thread.
            }
        } else {
            std::fprintf(stderr, "[%.*s] %.*s\n", int(logKindName(kind).size()),
                         logKindName(kind).data(), int(text.size()), text.data());
            if (!stackTrace.empty())
                std::fprintf(stderr, "  at %.*s\n", int(stackTrace.size()), stackTrace.data());
        }
    }
    // A listener that logs is heard by the others, but not by a third level of nesting:
    // that stops a listener that reports its own failures from recursing forever.
    if (tDepth > 1) return;
    std::shared_ptr<const List> list;
    {
        std::lock_guard lock(s.mutex);
        list = s.listeners;
    }
    bool main = onMainThread();
    LogMessage msg{kind, text, stackTrace};
    ++tDepth;
    for (auto& e : *list) {
        if (e.scope == ListenerScope::MainThread && !main) continue;
        try {
            e.fn(msg);
        } catch (...) {
            // A broken listener must not take the logging thread down.
        }
    }
    --tDepth;
}

ListenerId addListener(ListenerScope scope, LogListener listener) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    auto next = std::make_shared<List>(*s.listeners);
    ListenerId id = s.nextId++;
    next->push_back({id, scope, std::move(listener)});
    s.listeners = std::move(next);
    return id;
}

void removeListener(ListenerId id) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    auto next = std::make_shared<List>(*s.listeners);
    std::erase_if(*next, [id](const Entry& e) { return e.id == id; });
    s.listeners = std::move(next);
}

void setStderrSink(bool on) {
    state().stderrSink = on;
}
void setStderrWriter(StderrWriter writer) {
    auto& s = state();
    std::lock_guard lock(s.stderrMutex);
    s.writer = std::move(writer);
}
void setMainThread() {
    state().mainThread = std::this_thread::get_id();
}
bool onMainThread() {
    return state().mainThread.load() == std::this_thread::get_id();
}

}  // namespace messageLog
}  // namespace engine
