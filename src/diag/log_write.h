#pragma once
// The log file writer: turns a record (name, level name, text) into one line, sends it to the
// console (the engine's message log) and/or appends it to the day's log file, and starts the
// next file whenever the current one holds 5 MiB.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "src/diag/commit_queue.h"
#include "src/diag/log_clock.h"
#include "src/diag/log_file.h"
#include "src/diag/log_types.h"

namespace Ambrel {

class LogWrite {
  public:
    // Chooses the log folder for the current platform and, for FILE and ALL, opens the file.
    // A writer made with CONSLE never opens a file, whatever its output way becomes later.
    explicit LogWrite(LogOutputWay outputWay, LogClock clock = systemLogClock());
    ~LogWrite();
    LogWrite(const LogWrite&) = delete;
    LogWrite& operator=(const LogWrite&) = delete;

    // Where records go; may be changed at any time, from any thread.
    std::atomic<LogOutputWay> outputWay;
    static constexpr std::int64_t fileMaxSize = 5242880;

    // Writes one record. An empty text goes nowhere. Safe from any thread: the records of
    // concurrent callers are whole lines, in the file in the order they were committed, and
    // each is in the file before its call returns.
    void write(std::string_view name, std::string_view level, std::string_view log);

    // Closes the current file for good; console output goes on. A failure to close is thrown
    // after the file has been let go.
    void close();

    const std::string& logDirectory() const { return saveLogDir; }

  private:
    // Opens the file for curDay and fileNo, moving to today and number 1 first when the day has
    // changed since `curDate`. Gives back the failure text when it could not.
    std::optional<std::string> create(std::string curDate);
    int getMaxFileNo(const std::string& date);
    void closeLocked(bool forGood);
    // Moves on from a full file to the next number (or the new day's first), past files that
    // are full already.
    void rotateLocked(std::vector<std::string>& failures);
    void writeBatch(std::span<const std::string_view> lines, std::vector<std::string>& failures);
    static void report(const std::vector<std::string>& failures);

    // The one lock of all writers: held for every change of the open file and for every
    // append to it.
    static std::mutex& locker();

    LogClock clock_;
    std::string_view terminator_;
    int fileNo = 1;
    std::string curDay;
    std::string saveLogDir;
    std::unique_ptr<LogFile> fileStream;  // guarded by locker()
    std::atomic<bool> fileOpen_{false};   // mirrors fileStream for the unlocked fast path

    CommitQueue queue_;
    std::vector<std::string_view> run_;  // the committing thread's own
};

}  // namespace Ambrel
