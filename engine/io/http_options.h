#pragma once
// Settings of an HTTP(S) request, shared by the fetch and the blocking request.
#include <cstdint>
#include <string>

namespace engine {

class Clock;

struct HttpOptions {
    // Seconds to get a connection (name lookup included).
    double connectTimeout = 15;
    // Seconds without a single byte from the server once connected.
    double stallTimeout = 30;
    // The slowest pace a connected transfer may keep: fewer than `lowSpeedBytes` in a window of
    // `lowSpeedWindow` seconds fails it (0 bytes turns the check off). A server that sends a
    // byte now and then passes every stall limit and would hold the transfer for ever; 1 KiB
    // a minute is far below any network a game is played on.
    std::uint64_t lowSpeedBytes = 1024;
    double lowSpeedWindow = 60;
    // Seconds the whole transfer may take, connecting included; 0 for no limit. Off by default:
    // how long a large file may take is the caller's to say.
    double deadline = 0;
    // A file of trusted CA certificates in PEM form, in place of the system's. Certificates
    // are always verified.
    std::string caFile;
    long maxRedirects = 10;
    // The blocking request only: the clock its time-outs are measured on (real time when
    // null). A fetch measures them on the frame loop's clock.
    const Clock* clock = nullptr;
};

}  // namespace engine
