// Failures read the same to scripts on every platform: the platform's codes map onto one table
// of texts, and on Linux that table is exactly what the C library says.
#include <gtest/gtest.h>

#include <string>
#include <system_error>

#include "src/net/socket_io.h"

#ifdef _WIN32
#include <winsock2.h>
#else
#include <netdb.h>
#endif

namespace {

namespace io = Korvane::socket::detail::io;

#ifdef _WIN32

// Winsock numbers its errors differently from errno, so each code is paired with the text a script
// would see on Linux. The two tables go through separate functions, one for socket calls and one
// for name lookups.
TEST(SocketErrorText, WinsockCodesReadAsOnLinux) {
    struct Case {
        int code;
        const char* text;
    };
    // The last row is a code outside the table: 123456 has no text of its own and must come back
    // as "socket error " followed by the number in decimal.
    for (Case c :
         {Case{WSAECONNRESET, "Connection reset by peer"},
          Case{WSAECONNREFUSED, "Connection refused"},
          Case{WSAECONNABORTED, "Software caused connection abort"},
          Case{WSAETIMEDOUT, "Connection timed out"},
          Case{WSAENETUNREACH, "Network is unreachable"}, Case{WSAEHOSTUNREACH, "No route to host"},
          Case{WSAENOTCONN, "Transport endpoint is not connected"},
          Case{WSAEMFILE, "Too many open files"}, Case{WSAENOBUFS, "No buffer space available"},
          Case{WSAEWOULDBLOCK, "Resource temporarily unavailable"},
          Case{WSAESHUTDOWN, "Cannot send after transport endpoint shutdown"},
          Case{WSAEAFNOSUPPORT, "Address family not supported by protocol"},
          Case{123456, "socket error 123456"}})
        EXPECT_EQ(io::errorText(c.code), c.text) << c.code;
    // WSAEAFNOSUPPORT stands in both tables with different texts, so the code alone does not
    // settle the wording: a lookup failure has to go through lookupErrorText.
    for (Case c : {Case{WSAHOST_NOT_FOUND, "Name or service not known"},
                   Case{WSATRY_AGAIN, "Temporary failure in name resolution"},
                   Case{WSANO_RECOVERY, "Non-recoverable failure in name resolution"},
                   Case{WSANO_DATA, "No address associated with hostname"},
                   Case{WSAEAFNOSUPPORT, "ai_family not supported"},
                   Case{WSATYPE_NOT_FOUND, "Servname not supported for ai_socktype"}})
        EXPECT_EQ(io::lookupErrorText(c.code), c.text) << c.code;
}

#else

// Runs through 0 to 199 without picking out the defined codes, so 0 and numbers with no errno name
// must match the library's wording too.
TEST(SocketErrorText, EveryErrnoReadsAsTheCLibrarySaysIt) {
    for (int code = 0; code < 200; ++code)
        EXPECT_EQ(io::errorText(code), std::system_category().message(code)) << code;
}

// The lookup codes checked here are negative, -20 up to -1, and values in that range that name no
// failure must also give the library's fallback text.
TEST(SocketErrorText, EveryLookupFailureReadsAsTheCLibrarySaysIt) {
    for (int code = -20; code < 0; ++code) {
        if (code == EAI_SYSTEM) continue;  // the text of errno, which the case above covers
        EXPECT_EQ(io::lookupErrorText(code), gai_strerror(code)) << code;
    }
}

#endif

}  // namespace
