/*
 * Maps socket and resolver error codes to fixed English messages through two overloads of text, so
 * the argument's enum type picks the table. Neither keeps state or asks the system for its
 * wording, which makes the messages independent of platform and locale. The phrases follow those
 * of glibc's strerror and gai_strerror. A value that no case covers falls out of the switch to a
 * common fallback.
 */
#include "src/net/socket_errors.h"

namespace Korvane::socket::detail::io {

// The returned view points at a string literal, so it stays valid for the whole run and the caller
// owns nothing.
std::string_view text(SocketError e) {
    // There is no default label, so a compiler that checks enum switches can report an enumerator
    // without a case.
    switch (e) {
        case SocketError::PermissionDenied:
            return "Permission denied";
        case SocketError::AddressInUse:
            return "Address already in use";
        case SocketError::AddressNotAvailable:
            return "Cannot assign requested address";
        case SocketError::FamilyNotSupported:
            return "Address family not supported by protocol";
        // A passing state of a non-blocking socket, not a broken connection; the wording is the
        // one Linux uses for EAGAIN.
        case SocketError::WouldBlock:
            return "Resource temporarily unavailable";
        case SocketError::AlreadyInProgress:
            return "Operation already in progress";
        case SocketError::BadDescriptor:
            return "Bad file descriptor";
        case SocketError::ConnectionAborted:
            return "Software caused connection abort";
        case SocketError::ConnectionRefused:
            return "Connection refused";
        case SocketError::ConnectionReset:
            return "Connection reset by peer";
        case SocketError::DestinationRequired:
            return "Destination address required";
        case SocketError::BadAddress:
            return "Bad address";
        case SocketError::HostDown:
            return "Host is down";
        case SocketError::HostUnreachable:
            return "No route to host";
        case SocketError::InProgress:
            return "Operation now in progress";
        case SocketError::Interrupted:
            return "Interrupted system call";
        case SocketError::InvalidArgument:
            return "Invalid argument";
        case SocketError::AlreadyConnected:
            return "Transport endpoint is already connected";
        case SocketError::TooManyOpenFiles:
            return "Too many open files";
        case SocketError::MessageTooLong:
            return "Message too long";
        case SocketError::NetworkDown:
            return "Network is down";
        case SocketError::NetworkReset:
            return "Network dropped connection on reset";
        case SocketError::NetworkUnreachable:
            return "Network is unreachable";
        // The system-wide limit on open files, as opposed to the per-process limit of
        // TooManyOpenFiles.
        case SocketError::TooManyOpenFilesInSystem:
            return "Too many open files in system";
        case SocketError::NoBufferSpace:
            return "No buffer space available";
        case SocketError::OutOfMemory:
            return "Cannot allocate memory";
        case SocketError::ProtocolOptionNotAvailable:
            return "Protocol not available";
        case SocketError::NotConnected:
            return "Transport endpoint is not connected";
        case SocketError::NotASocket:
            return "Socket operation on non-socket";
        case SocketError::NotSupported:
            return "Operation not supported";
        case SocketError::BrokenPipe:
            return "Broken pipe";
        case SocketError::ProtocolNotSupported:
            return "Protocol not supported";
        case SocketError::WrongProtocolType:
            return "Protocol wrong type for socket";
        case SocketError::ShutDown:
            return "Cannot send after transport endpoint shutdown";
        case SocketError::SocketTypeNotSupported:
            return "Socket type not supported";
        case SocketError::TimedOut:
            return "Connection timed out";
        case SocketError::ProtocolFamilyNotSupported:
            return "Protocol family not supported";
        case SocketError::TooManyReferences:
            return "Too many references: cannot splice";
        case SocketError::NameTooLong:
            return "File name too long";
    }
    // Reached by a value outside the cases, such as an integer cast to the enum; without this
    // return the function would run off its end, which is undefined behaviour.
    return "Unknown error";
}

// Some enumerators share a name with SocketError but read differently: OutOfMemory gives "Memory
// allocation failure" here and "Cannot allocate memory" above, so the text shows which side
// failed.
std::string_view text(ResolverError e) {
    switch (e) {
        case ResolverError::TryAgain:
            return "Temporary failure in name resolution";
        case ResolverError::BadFlags:
            return "Bad value for ai_flags";
        case ResolverError::Failed:
            return "Non-recoverable failure in name resolution";
        case ResolverError::FamilyNotSupported:
            return "ai_family not supported";
        case ResolverError::OutOfMemory:
            return "Memory allocation failure";
        case ResolverError::NoName:
            return "Name or service not known";
        case ResolverError::ServiceNotSupported:
            return "Servname not supported for ai_socktype";
        case ResolverError::SocketTypeNotSupported:
            return "ai_socktype not supported";
        // The name exists but has no address, while NoName means the name or service is unknown.
        case ResolverError::NoData:
            return "No address associated with hostname";
        // The host has no address in the requested family, while FamilyNotSupported rejects the
        // family itself.
        case ResolverError::AddressFamilyNotSupported:
            return "Address family for hostname not supported";
    }
    return "Unknown error";
}

}  // namespace Korvane::socket::detail::io
