/*
 * Gives each level its enumerator's spelling, which the logger puts after "SYS_" for engine
 * reports; ordinary records take their names from GameLog's STR_ constants.
 */
#include "src/diag/log_types.h"

namespace Ambrel {

std::string_view logLevelEnumName(LogLevel level) {
    switch (level) {
        case LogLevel::DEBUG:
            return "DEBUG";
        case LogLevel::INFO:
            return "INFO";
        case LogLevel::WARIN:
            return "WARIN";
        case LogLevel::ERROR:
            return "ERROR";
        case LogLevel::EXCEPT:
            return "EXCEPT";
        case LogLevel::ALL:
            return "ALL";
    }
    return {};
}

}  // namespace Ambrel
