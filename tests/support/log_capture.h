/*
 * A listener on the engine's message log copies what it is given into a vector, and the query
 * methods search or copy that vector. One mutex guards it on both sides, so a message may arrive
 * while a test is reading. The stderr sink is off from construction to destruction.
 */
#pragma once
// Captures the engine's message log for the lifetime of a test (and keeps stderr quiet).
#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/log.h"

namespace testing_support {

class LogCapture {
  public:
    struct Entry {
        engine::LogKind kind;
        std::string text;
        std::string stack;
    };

    explicit LogCapture(engine::ListenerScope scope = engine::ListenerScope::AnyThread) {
        engine::messageLog::setStderrSink(false);
        // The lambda holds this, so the object must stay where it is while registered.
        id_ = engine::messageLog::addListener(scope, [this](const engine::LogMessage& m) {
            std::lock_guard lock(mutex_);
            entries_.push_back({m.kind, std::string(m.text), std::string(m.stackTrace)});
        });
    }
    ~LogCapture() {
        // Removed before the members go, since the listener writes to them.
        engine::messageLog::removeListener(id_);
        engine::messageLog::setStderrSink(true);
    }

    std::vector<Entry> entries() const {
        std::lock_guard lock(mutex_);
        // A copy, so the caller can walk it without the lock.
        return entries_;
    }
    std::size_t count(engine::LogKind kind) const {
        std::lock_guard lock(mutex_);
        return std::count_if(entries_.begin(), entries_.end(),
                             [kind](const Entry& e) { return e.kind == kind; });
    }
    bool contains(const std::string& text) const {
        std::lock_guard lock(mutex_);
        return std::any_of(entries_.begin(), entries_.end(),
                           [&](const Entry& e) { return e.text.find(text) != std::string::npos; });
    }
    void clear() {
        std::lock_guard lock(mutex_);
        entries_.clear();
    }

  private:
    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
    engine::messageLog::ListenerId id_ = 0;
};

}  // namespace testing_support
