#pragma once
// Settings of an HTTP(S) request, shared by the fetch and the blocking request.
#include <string>

namespace engine {

class Clock;

struct HttpOptions {
    // Seconds to get a connection (name lookup included).
    double connectTimeout = 15;
    // Seconds without a single byte from the server once connected.
    double stallTimeout = 30;
    // A file of trusted CA certificates in PEM form, in place of the system's. Certificates
    // are always verified.
    std::string caFile;
    long maxRedirects = 10;
    // The blocking request only: the clock its time-outs are measured on (real time when
    // null). A fetch measures them on the frame loop's clock.
    const Clock* clock = nullptr;
};

}  // namespace engine
