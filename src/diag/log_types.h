#pragma once
// The logger's level and output-way enumerations; their numeric values are shared with the
// scripts and with stored settings, so they never change.
#include <cstdint>
#include <string_view>

namespace Ambrel {

enum class LogLevel : std::int32_t {
    DEBUG = 1,
    INFO = 2,
    WARIN = 3,
    ERROR = 4,
    EXCEPT = 5,
    ALL = 6,  // only an argument of GameLog::AddLevel, standing for 1 to 5; never stored
};

// Bit 0 selects the console (the engine's message log), bit 1 the log file.
enum class LogOutputWay : std::int32_t {
    CONSLE = 1,
    FILE = 2,
    ALL = 3,
};

constexpr bool toConsole(LogOutputWay way) {
    return (static_cast<std::int32_t>(way) & 1) != 0;
}
constexpr bool toFile(LogOutputWay way) {
    return (static_cast<std::int32_t>(way) & 2) != 0;
}

// The enumeration's own name of a level ("WARIN" for 3); empty outside 1 to 6.
std::string_view logLevelEnumName(LogLevel level);

}  // namespace Ambrel
