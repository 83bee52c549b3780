/*
 * Filters log calls by level and passes the kept ones to LogWrite as finished text with the call
 * site's name. The public calls funnel into the private Write, which drops a record whose level is
 * not in levelList. Engine messages take a second way in: the listener registered by the
 * constructor calls ProcessExceptionReport, which keeps errors and exceptions and sends them
 * through the same gate. That listener can run on other threads, so the destructor shuts it down
 * before the members go.
 */
#include "src/diag/game_log.h"

#include <algorithm>
#include <thread>

#include "src/diag/stack_info.h"

namespace Ambrel {

std::unique_ptr<GameLog> GameLog::instance;

// Lets the destructor wait out listener calls that the engine started on other threads before
// the listener was removed (the engine calls listeners from a snapshot of its list).
struct GameLog::ListenerGuard {
    // Cleared once, by the destructor; a call that reads false leaves without touching the logger.
    std::atomic<bool> alive{true};
    std::atomic<int> running{0};

    // Counts one listener call for as long as it lives, so the count also drops when the call ends
    // by an exception.
    struct Running {
        explicit Running(ListenerGuard& g) : guard(g) { guard.running.fetch_add(1); }
        ~Running() { guard.running.fetch_sub(1); }
        Running(const Running&) = delete;
        Running& operator=(const Running&) = delete;
        ListenerGuard& guard;
    };
};

namespace {

std::string_view levelName(int level) {
    switch (level) {
        case 1:
            return GameLog::STR_DEBUG;
        case 2:
            return GameLog::STR_INFO;
        case 3:
            return GameLog::STR_WARIN;
        case 4:
            return GameLog::STR_ERROR;
        case 5:
            return GameLog::STR_EXCEPT;
        default:
            return {};
    }
}

// An empty stack trace still leaves its label: head "load\n" and message "bad" give
// "load\nmessage:bad\nreason:".
std::string exceptionText(std::string_view head, const LoggedException& ex) {
    std::string text(head);
    text += "message:";
    text += ex.message;
    text += "\nreason:";
    text += ex.stackTrace;
    return text;
}

}  // namespace

GameLog::GameLog(LogOutputWay outputWay, LogClock clock) {
    // Levels 1 to 5 all start enabled; ALL (6) is not stored.
    for (int level = 1; level <= 5; ++level) Add(LogLevel(level));
    logWrite = std::make_unique<LogWrite>(outputWay, std::move(clock));
    // The listener holds its own reference, so a call that starts late can still read the flag
    // after the logger is gone.
    guard_ = std::make_shared<ListenerGuard>();
    // Registered after logWrite and guard_ are set, because a call from another thread may use
    // both at once.
    listenerId_ = engine::messageLog::addListener(
        engine::ListenerScope::AnyThread, [this, guard = guard_](const engine::LogMessage& m) {
            // Counted first and checked second: the destructor clears `alive` first and waits
            // for the count second, so one of the two always sees the other.
            ListenerGuard::Running running(*guard);
            if (guard->alive.load()) ProcessExceptionReport(m.text, m.stackTrace, m.kind);
        });
}

// The order matters: removal stops new calls, the flag turns back those already under way, and the
// wait lets running ones finish while the members still exist. Must not run inside a listener
// call, which would wait for its own count for ever.
GameLog::~GameLog() {
    engine::messageLog::removeListener(listenerId_);
    guard_->alive.store(false);
    while (guard_->running.load() > 0) std::this_thread::yield();
}

void GameLog::Add(LogLevel level) {
    if (static_cast<int>(level) < 1) return;
    // Adding a level twice leaves a single entry.
    if (std::find(levelList.begin(), levelList.end(), level) != levelList.end()) return;
    levelList.push_back(level);
}

void GameLog::AddLevel(LogLevel level) {
    if (level == LogLevel::ALL) {
        for (int l = 1; l <= 5; ++l) Add(LogLevel(l));
        return;
    }
    Add(level);
}

// Matches whole names, case included, and takes "WARNING" for WARIN; other text, "ALL" among it,
// changes nothing.
void GameLog::AddLevel(std::string_view strLevel) {
    if (strLevel.empty()) return;
    if (strLevel == "INFO")
        Add(LogLevel::INFO);
    else if (strLevel == "DEBUG")
        Add(LogLevel::DEBUG);
    else if (strLevel == "WARNING")
        Add(LogLevel::WARIN);
    else if (strLevel == "ERROR")
        Add(LogLevel::ERROR);
    else if (strLevel == "EXCEPT")
        Add(LogLevel::EXCEPT);
}

// Until a level is added again, every record is dropped, engine reports included.
void GameLog::Clear() {
    levelList.clear();
}

bool GameLog::enabled(LogLevel level) const {
    return std::find(levelList.begin(), levelList.end(), level) != levelList.end();
}

void GameLog::Debug(std::string_view log, std::source_location where) {
    Write(LogLevel::DEBUG, STR_DEBUG, log, where);
}
void GameLog::Info(std::string_view log, std::source_location where) {
    Write(LogLevel::INFO, STR_INFO, log, where);
}
void GameLog::Warin(std::string_view log, std::source_location where) {
    Write(LogLevel::WARIN, STR_WARIN, log, where);
}
void GameLog::Error(std::string_view log, std::source_location where) {
    Write(LogLevel::ERROR, STR_ERROR, log, where);
}

void GameLog::Except(const LoggedException& ex, std::source_location where) {
    // The gate tests this again; testing here first spares a disabled level the building of the
    // text.
    if (!enabled(LogLevel::EXCEPT)) return;
    Write(LogLevel::EXCEPT, STR_EXCEPT, exceptionText({}, ex), where);
}

void GameLog::Write(int logLevel, std::string_view log, std::source_location where) {
    Write(LogLevel(logLevel), levelName(logLevel), log, where);
}

void GameLog::Write(int logLevel, std::string_view log, const LoggedException& ex,
                    std::source_location where) {
    if (!enabled(LogLevel(logLevel))) return;
    std::string head(log);
    // Puts the caller's text on a line of its own, above "message:".
    head += '\n';
    Write(LogLevel(logLevel), levelName(logLevel), exceptionText(head, ex), where);
}

void GameLog::Write(LogLevel leve, std::string_view strLevel, std::string_view log,
                    const std::source_location& where) {
    if (!enabled(leve)) return;
    // The caller is named only for records that are kept: with the name taken from the call
    // site rather than a stack walk, a dropped record has nothing to pay for.
    logWrite->write(stackInfoPrefix(where), strLevel, log);
}

void GameLog::SysLogWrite(LogLevel leve, std::string_view strLevel, std::string_view log,
                          std::source_location where) {
    Write(leve, strLevel, log, where);
}

void GameLog::ProcessExceptionReport(std::string_view message, std::string_view stackTrace,
                                     engine::LogKind kind) {
    // Relaxed is enough: the flag stands alone and no other data is published through it.
    if (isCloseReport.load(std::memory_order_relaxed)) return;
    // Matched anywhere in the text, so such a message is dropped whatever its kind.
    if (message.find("Failed to get pixels of splat texture") != std::string_view::npos) return;
    LogLevel level;
    if (kind == engine::LogKind::Error)
        level = LogLevel::ERROR;
    else if (kind == engine::LogKind::Exception)
        level = LogLevel::EXCEPT;
    else
        return;
    if (!enabled(level)) return;
    // An engine error becomes level "SYS_ERROR". The writer picks its console channel by exact
    // level name, so the prefixed record goes out as a plain message and not as a further error.
    std::string strLevel = "SYS_";
    strLevel += logLevelEnumName(level);
    std::string text = "message:";
    text += message;
    text += "\nreason:";
    text += stackTrace;
    // No location is passed, so the default argument names this function as the caller of engine
    // records.
    SysLogWrite(level, strLevel, text);
}

// Ends the file output only; console output carries on. A failure to close the file is thrown to
// the caller.
void GameLog::close() {
    if (logWrite) logWrite->close();
}

LogOutputWay GameLog::outputWay() const {
    return logWrite ? logWrite->outputWay.load() : LogOutputWay::CONSLE;
}

void GameLog::outputWay(LogOutputWay way) {
    if (logWrite) logWrite->outputWay.store(way);
}

}  // namespace Ambrel
