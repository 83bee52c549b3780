#pragma once
// The failures the codec and the scrambler raise to their callers. A binding turns each into
// a script error carrying what().
#include <stdexcept>
#include <string>

namespace Korvane::socket {

class NetError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A fixed-width read found fewer bytes than its width.
class EndOfDataError : public NetError {
  public:
    using NetError::NetError;
};

// The buffer or the reader the operation needs is not there (after reSet, or before loadBytes).
class MissingObjectError : public NetError {
  public:
    using NetError::NetError;
};

// An argument outside what the operation accepts.
class ArgumentError : public NetError {
  public:
    using NetError::NetError;
};

// Data that cannot be decoded (a negative string count).
class FormatError : public NetError {
  public:
    using NetError::NetError;
};

}  // namespace Korvane::socket
