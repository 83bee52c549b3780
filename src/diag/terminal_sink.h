#pragma once
// The terminal copy of the log. Two things set it apart from the log file, which keeps every
// line as written:
// - Control characters other than line breaks and tabs are shown in caret form ("^[" for
//   ESC), as the debug console shows them: a chat line or a player's name from a server must
//   not retitle, clear or recolour the user's terminal.
// - A message that comes again and again (an error of every frame) is printed once; its
//   repeats are counted and told as "(repeated N times)" when a different message comes, when
//   the sink is flushed, and every few seconds while they go on, so the terminal shows that
//   the error is still coming without scrolling everything else away. A record line of the
//   shell's logger repeats when all but its time are the same.
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/log.h"

namespace Ambrel {

class TerminalSink {
  public:
    using Output = std::function<void(std::string_view)>;
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // Writes to `out` (stderr by default); `clock` tells when a quiet spell of repeats is told.
    explicit TerminalSink(Output out = {}, Clock clock = {},
                          std::chrono::seconds tellEvery = std::chrono::seconds(5));
    ~TerminalSink();
    TerminalSink(const TerminalSink&) = delete;
    TerminalSink& operator=(const TerminalSink&) = delete;

    void write(const engine::LogMessage& m);
    // Tells the repeats not told yet.
    void flush();

    // Makes the engine's stderr sink write through a sink of this kind until the returned
    // object goes, which flushes it and restores the plain sink.
    static std::shared_ptr<void> install();

  private:
    void print(const engine::LogMessage& m);
    void tellRepeats();

    Output out_;
    Clock clock_;
    std::chrono::seconds tellEvery_;
    std::string last_;      // what makes the last message the same as another
    std::string lastText_;  // the last message as it came
    std::size_t repeats_ = 0;
    std::chrono::steady_clock::time_point lastTold_{};
};

// `text` with its control characters in caret form; line breaks and tabs stay, a carriage
// return stays only before a line break.
std::string terminalText(std::string_view text);

}  // namespace Ambrel
