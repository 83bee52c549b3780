#pragma once
// The shell's leveled logger: filters by the set of enabled levels, names the caller, and hands
// each record to its file writer. It also listens to the engine's message log on every thread,
// so engine errors and unhandled exceptions land in the same files.
#include <atomic>
#include <exception>
#include <memory>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/log.h"
#include "src/diag/log_clock.h"
#include "src/diag/log_types.h"
#include "src/diag/log_write.h"

namespace Ambrel {

// What the logger keeps of an exception: its message and the stack trace its thrower captured
// (C++ exceptions carry none, so theirs is empty).
struct LoggedException {
    std::string message;
    std::string stackTrace;

    LoggedException(std::string message_, std::string stackTrace_ = {})
        : message(std::move(message_)), stackTrace(std::move(stackTrace_)) {}
    LoggedException(const std::exception& e) : message(e.what()) {}  // NOLINT: implicit on purpose
};

class GameLog {
  public:
    static constexpr std::string_view STR_DEBUG = "DEBUG";
    static constexpr std::string_view STR_INFO = "INFO";
    static constexpr std::string_view STR_WARIN = "WARNING";
    static constexpr std::string_view STR_ERROR = "ERROR";
    static constexpr std::string_view STR_EXCEPT = "EXCEPT";

    // The process-wide logger, set by the boot driver.
    static std::unique_ptr<GameLog> instance;

    explicit GameLog(LogOutputWay outputWay = LogOutputWay::CONSLE, LogClock clock = {});
    // Stops listening to the engine (waiting for a listener call still running on another
    // thread) and closes the file.
    ~GameLog();
    GameLog(const GameLog&) = delete;
    GameLog& operator=(const GameLog&) = delete;

    void AddLevel(LogLevel level);
    void AddLevel(std::string_view strLevel);
    void Clear();
    const std::vector<LogLevel>& levels() const { return levelList; }

    // Each entry point names the code that called it. A helper that forwards to one (the
    // scripts' Util.Log) passes nothing, and is named itself; one that wants its own caller
    // named instead passes its own source location on.
    void Debug(std::string_view log, std::source_location where = std::source_location::current());
    void Info(std::string_view log, std::source_location where = std::source_location::current());
    void Warin(std::string_view log, std::source_location where = std::source_location::current());
    void Error(std::string_view log, std::source_location where = std::source_location::current());
    void Except(const LoggedException& ex,
                std::source_location where = std::source_location::current());
    void Write(int logLevel, std::string_view log,
               std::source_location where = std::source_location::current());
    void Write(int logLevel, std::string_view log, const LoggedException& ex,
               std::source_location where = std::source_location::current());

    void close();

    LogOutputWay outputWay() const;
    void outputWay(LogOutputWay way);

    // While true the engine-log listener records nothing.
    std::atomic<bool> isCloseReport{false};

  private:
    void Add(LogLevel level);
    bool enabled(LogLevel level) const;
    // The gate: records when the level is enabled.
    void Write(LogLevel leve, std::string_view strLevel, std::string_view log,
               const std::source_location& where);
    void SysLogWrite(LogLevel leve, std::string_view strLevel, std::string_view log,
                     std::source_location where = std::source_location::current());
    void ProcessExceptionReport(std::string_view message, std::string_view stackTrace,
                                engine::LogKind kind);

    std::unique_ptr<LogWrite> logWrite;
    // Changed only before other threads log (nothing in the shell changes it at all).
    std::vector<LogLevel> levelList;

    struct ListenerGuard;
    std::shared_ptr<ListenerGuard> guard_;
    engine::messageLog::ListenerId listenerId_ = 0;
};

}  // namespace Ambrel
