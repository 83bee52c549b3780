#pragma once
// The words a failed socket operation or name lookup is reported with. Scripts match on them,
// so they read the same on every platform: each platform's own codes map onto these kinds, and
// the texts are those the Linux build's C library gives, which the scripts were written against.
#include <string_view>

namespace Korvane::socket::detail::io {

enum class SocketError {
    PermissionDenied,
    AddressInUse,
    AddressNotAvailable,
    FamilyNotSupported,
    WouldBlock,
    AlreadyInProgress,
    BadDescriptor,
    ConnectionAborted,
    ConnectionRefused,
    ConnectionReset,
    DestinationRequired,
    BadAddress,
    HostDown,
    HostUnreachable,
    InProgress,
    Interrupted,
    InvalidArgument,
    AlreadyConnected,
    TooManyOpenFiles,
    MessageTooLong,
    NetworkDown,
    NetworkReset,
    NetworkUnreachable,
    TooManyOpenFilesInSystem,
    NoBufferSpace,
    OutOfMemory,
    ProtocolOptionNotAvailable,
    NotConnected,
    NotASocket,
    NotSupported,
    BrokenPipe,
    ProtocolNotSupported,
    WrongProtocolType,
    ShutDown,
    SocketTypeNotSupported,
    TimedOut,
    ProtocolFamilyNotSupported,
    TooManyReferences,
    NameTooLong,
};

enum class ResolverError {
    TryAgain,
    BadFlags,
    Failed,
    FamilyNotSupported,
    OutOfMemory,
    NoName,
    ServiceNotSupported,
    SocketTypeNotSupported,
    NoData,
    AddressFamilyNotSupported,
};

std::string_view text(SocketError e);
std::string_view text(ResolverError e);

}  // namespace Korvane::socket::detail::io
