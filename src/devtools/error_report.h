#pragma once
// What the error overlay shows of one message of the engine's log: the message, the script's
// traceback, the source line the message points at, where the engine caught it, and how often
// the same error came again. Kept apart from the drawing so the reading of messages is tested
// on its own.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Ambrel::devtools {

struct SourceLocation {
    std::string chunk;  // as the script runtime names it: "game/world.lua"
    int line = 0;
};

struct ErrorReport {
    std::string kind;       // "error" or "exception"
    std::string message;    // the text before any traceback
    std::string traceback;  // "stack traceback:" and its lines; empty when there is none
    std::string where;      // the engine's note of where it was caught ("Driver.update on ...")
    std::optional<SourceLocation> location;
    std::string sourceLine;  // the text of that line, when the file could be read
    std::size_t count = 1;   // how many times this same error came
    bool dismissed = false;  // put away by the person at the screen; repeats stay away
};

// Splits a logged text (a record line of the shell's logger is read without its prefix) into
// message and traceback and finds the first "chunk.lua:LINE:" in
// the message, else in the traceback (skipping the runtime's own "[C]" and "[string ...]").
ErrorReport readError(std::string_view kind, std::string_view text, std::string_view where);

// Finds the file a chunk name stands for; nullopt when none can be read.
using SourceFinder = std::function<std::optional<std::string>(const std::string& chunk)>;
// The text of line `line` (1-based) of the file, without its line end, tabs as spaces;
// nullopt past the end.
std::optional<std::string> lineOf(const std::string& path, int line);

// The errors of a run, newest last. The same error again (same message and traceback) raises
// the count of its report and makes it the newest instead of adding one, so an error raised in
// every frame stays one report with a growing count. A dismissed error that repeats is only
// counted: otherwise an error of every frame could never be put away.
class ErrorList {
  public:
    explicit ErrorList(std::size_t keep = 32) : keep_(keep) {}
    // Returns the report that now holds the error.
    const ErrorReport& add(ErrorReport report);
    // The newest report that is not dismissed, or nullptr.
    const ErrorReport* showing() const;
    void dismissAll();
    std::size_t size() const { return reports_.size(); }

  private:
    std::size_t keep_;
    std::vector<ErrorReport> reports_;
};

}  // namespace Ambrel::devtools
