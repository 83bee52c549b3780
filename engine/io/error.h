#pragma once
// Failures of the I/O facilities. Each kind is one thing a user can act on, and the text says
// which file, entry or address it was about.
#include <stdexcept>
#include <string>
#include <string_view>

namespace engine {

enum class IoErrorKind {
    None,
    NotFound,         // no such file, or no such entry in a zip package
    NotZip,           // the file is not a zip archive (or is cut short)
    DamagedEntry,     // a zip entry that cannot be read back intact
    HttpStatus,       // the server answered with a status outside 2xx
    ConnectFailed,    // connection refused or unreachable
    NameNotResolved,  // the host name does not resolve
    TimedOut,         // no connection, or no byte, within the time-out
    Tls,              // handshake or certificate verification failed
    BadUrl,           // malformed URL or a scheme this facility does not serve
    Read,             // the operating system failed a read
    NotAFile,         // a directory, FIFO, device or socket where a regular file is read
    TooLarge,         // more bytes than an in-memory read may hold (see bounds.h)
    Write,            // the operating system failed a write: a full disk, a file-size limit
    Other,
};

std::string_view ioErrorKindName(IoErrorKind kind);

class IoError : public std::runtime_error {
  public:
    IoError(IoErrorKind kind, const std::string& text) : std::runtime_error(text), kind_(kind) {}
    IoErrorKind kind() const { return kind_; }

  private:
    IoErrorKind kind_;
};

}  // namespace engine
