#pragma once
// One open log file: appended to, never truncated, shared with whoever else reads or writes it.
// Every append goes straight to the operating system (no buffering inside the process), so a
// line is in the file when append returns and survives the process ending abruptly.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace Ambrel {

class LogFile {
  public:
    // Opens `path` for appending, creating it when missing. Throws std::system_error.
    explicit LogFile(const std::string& path);
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    // Bytes in the file: its size when last measured plus what this object has appended since.
    std::int64_t length() const { return length_; }
    // Measures the file again: other writers (another player on the same folder) append to it
    // too, and only the system knows their share. Keeps the last length when it cannot.
    std::int64_t measure();
    // Measures it when that is due: after 4 KiB of this object's own appends, or 10 ms after
    // the last measure. A measure is a system call of its own, and the share of the others is
    // seen soon enough this way: a file ends a few KiB past the limit at most, where counting
    // only one's own appends let two players fill it twice over.
    void measureIfDue();

    // Appends the pieces, in order, as one write (more than one only when the system takes part
    // of it). Throws std::system_error.
    void append(std::span<const std::string_view> pieces);

    // Releases the file; further appends fail. Throws std::system_error when the system
    // reports a failure (the descriptor is released all the same).
    void close();

    const std::string& path() const { return path_; }

  private:
    std::string path_;
    int fd_ = -1;
    std::int64_t length_ = 0;
    std::int64_t unmeasured_ = 0;    // appended since the last measure
    std::int64_t measuredAtMs_ = 0;  // on a coarse monotonic clock
    std::string joined_;             // the lines of one append, when there are several
};

}  // namespace Ambrel
