#pragma once
// What a test keeps of the game's log while it runs, bounded however much the game logs:
// the recent lines its waits look through (each line scanned once by a wait that polls with
// the cursor it was given), the game's warnings and errors (the first of each text, with a
// count), and the exceptions that fail the test. Any thread may add a line.
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "engine/core/log.h"

namespace Ambrel::devtools {

struct TestLogLimits {
    std::size_t recentLines = 4096;  // lines a wait can still find
    std::size_t notes = 20;          // distinct warnings and errors shown under a failure
    std::size_t tail = 15;           // last lines shown under a failure
};

class TestLog {
  public:
    explicit TestLog(TestLogLimits limits = {}) : limits_(limits) {}

    void add(const engine::LogMessage& m);
    // Forgets everything: a new test begins.
    void clear();

    struct Found {
        int line = 0;      // number of the first line after `after` that holds the text, or 0
        std::string text;  // that line
        int scanned = 0;   // the last line looked at: the next poll goes on from there
    };
    // Lines are numbered from 1 in the order they came; `after` is a line number or a cursor.
    // A line that fell out of the recent lines before a wait looked at it is not found.
    Found find(const std::vector<std::string>& texts, int after) const;

    // The exceptions logged since the last call (each with its stack trace).
    std::vector<std::string> takeExceptions();
    // Warnings and errors, one line each, "(N times)" after a repeated one.
    std::vector<std::string> notes() const;
    std::vector<std::string> tail() const;
    // How many lines fell out of the recent ones (a wait may have missed them).
    std::size_t dropped() const;

  private:
    struct Note {
        std::string text;
        int count = 0;
    };

    TestLogLimits limits_;
    mutable std::mutex lock_;
    std::deque<std::string> recent_;
    int first_ = 1;  // number of recent_.front()
    std::size_t dropped_ = 0;
    std::vector<Note> notes_;
    std::size_t moreNotes_ = 0;
    std::vector<std::string> exceptions_;
};

}  // namespace Ambrel::devtools
