/*
 * Gives each kind of I/O failure a short fixed phrase, without the file or address that the
 * IoError text carries.
 */
#include "engine/io/error.h"

namespace engine {

// The views point at string literals, so they stay valid for the whole run. The switch has no
// default, which lets a compiler warn when a new kind lacks its case.
std::string_view ioErrorKindName(IoErrorKind kind) {
    switch (kind) {
        case IoErrorKind::None:
            return "none";
        case IoErrorKind::NotFound:
            return "not found";
        case IoErrorKind::NotZip:
            return "not a zip archive";
        case IoErrorKind::DamagedEntry:
            return "damaged zip entry";
        case IoErrorKind::HttpStatus:
            return "HTTP error status";
        case IoErrorKind::ConnectFailed:
            return "connection failed";
        case IoErrorKind::NameNotResolved:
            return "host name not resolved";
        case IoErrorKind::TimedOut:
            return "timed out";
        case IoErrorKind::Tls:
            return "TLS failure";
        case IoErrorKind::BadUrl:
            return "bad URL";
        case IoErrorKind::Read:
            return "read failure";
        case IoErrorKind::NotAFile:
            return "not a regular file";
        case IoErrorKind::TooLarge:
            return "too large";
        case IoErrorKind::Write:
            return "write failure";
        case IoErrorKind::Other:
            return "other failure";
    }
    // Reached only by a value that matches no enumerator, such as one cast from an integer.
    return "unknown";
}

}  // namespace engine
