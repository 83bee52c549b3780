#pragma once
// One log record as it stands in the file and on the console:
// "[" level "][" yyyy-MM-dd HH:mm:ss:fff "][" name "] " text
#include <optional>
#include <string>
#include <string_view>

#include "src/diag/log_clock.h"

namespace Ambrel {

// Appends the record line to `out`. Text that is not valid UTF-8 has each bad sequence
// replaced by U+FFFD, so the log files stay readable as UTF-8 whatever a caller hands in.
void appendRecordLine(std::string& out, std::string_view name, std::string_view level,
                      LocalMillis time, std::string_view text);

// Appends `text` to `out` as valid UTF-8.
void appendUtf8(std::string& out, std::string_view text);

// The parts of a record line, viewing into it; nullopt for a text that is not one.
struct RecordLine {
    std::string_view level;
    std::string_view time;
    std::string_view name;
    std::string_view text;
};
std::optional<RecordLine> readRecordLine(std::string_view line);

}  // namespace Ambrel
