#pragma once
// The wall clock the log reads: local time to the millisecond. Injectable so that record lines,
// file names and the midnight rule can be checked against a clock that a test moves by hand.
#include <chrono>
#include <functional>
#include <string>

namespace Ambrel {

using LocalMillis = std::chrono::local_time<std::chrono::milliseconds>;
using LogClock = std::function<LocalMillis()>;

// The host's local time (its time zone as the C library sees it).
LocalMillis systemLocalTime();
inline LogClock systemLogClock() {
    return &systemLocalTime;
}

// "yyyyMMdd", the day part of the log file names.
std::string logDay(LocalMillis t);

// "yyyy-MM-dd HH:mm:ss:fff" (24-hour clock, milliseconds after a colon) written into `out`,
// which must hold 23 characters.
void formatLogTime(LocalMillis t, char* out);
inline constexpr std::size_t kLogTimeLength = 23;

}  // namespace Ambrel
