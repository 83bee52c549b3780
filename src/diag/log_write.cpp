#include "src/diag/log_write.h"

#include <deque>
#include <filesystem>
#include <limits>

#include "engine/core/log.h"
#include "engine/core/per_thread.h"
#include "engine/platform/platform.h"
#include "engine/platform/utf8_path.h"
#include "src/diag/log_files.h"
#include "src/diag/record_line.h"

namespace Ambrel {
namespace {

std::string failureText(std::string_view message, std::string_view reason) {
    std::string text = "message:";
    text += message;
    text += ",reason:";
    text += reason;
    return text;
}

// A per-thread text buffer for the record being written, one per nesting level: writing a
// record can write another on the same thread (through the engine's listener).
struct LineBuffer {
    LineBuffer() : text(acquire()) {}
    ~LineBuffer() {
        // A huge record's buffer is not kept around.
        if (text.capacity() > 64 * 1024) std::string().swap(text);
        --depth();
    }
    LineBuffer(const LineBuffer&) = delete;
    LineBuffer& operator=(const LineBuffer&) = delete;
    std::string& text;

  private:
    static std::size_t& depth() {
        thread_local std::size_t d = 0;
        return d;
    }
    struct Buffers {
        std::deque<std::string> levels;  // references stay valid as it grows
    };
    static std::string& acquire() {
        std::deque<std::string>& buffers = engine::PerThread<Buffers>::get().levels;
        std::size_t d = depth()++;
        if (buffers.size() <= d) buffers.emplace_back();
        std::string& s = buffers[d];
        s.clear();
        return s;
    }
};

void sendToConsole(std::string_view level, std::string_view line) {
    if (level == "ERROR" || level == "EXCEPT")
        engine::messageLog::error(line);
    else if (level == "WARNING")
        engine::messageLog::warning(line);
    else
        engine::messageLog::plain(line);
}

}  // namespace

std::mutex& LogWrite::locker() {
    static auto* m = new std::mutex;  // never destroyed: threads may log during exit
    return *m;
}

LogWrite::LogWrite(LogOutputWay way, LogClock clock)
    : outputWay(way), clock_(clock ? std::move(clock) : systemLogClock()) {
    const engine::Platform& platform = engine::platform();
    terminator_ = usesCrLf(platform.identity) ? "\r\n" : "\n";
    fileNo = 1;
    curDay = logDay(clock_());
    saveLogDir = logDirectoryFor(platform);
    if (engine::isEditor(platform.identity)) engine::messageLog::plain("SAVE PATH" + saveLogDir);
    fileNo = getMaxFileNo(curDay);
    if (Ambrel::toFile(way)) {
        if (auto failure = create(curDay)) engine::messageLog::error(*failure);
    }
}

LogWrite::~LogWrite() {
    std::lock_guard lock(locker());
    try {
        closeLocked(true);
    } catch (...) {
        // Nothing is left to tell it to.
    }
}

int LogWrite::getMaxFileNo(const std::string& date) {
    return highestFileNo(saveLogDir, date, fileNo);
}

std::optional<std::string> LogWrite::create(std::string curDate) {
    try {
        std::filesystem::create_directories(engine::pathFromUtf8(saveLogDir));
        // The only place the day rolls over: a file opened before midnight takes records
        // after it until it is full.
        std::string today = logDay(clock_());
        if (today != curDate) {
            fileNo = 1;
            curDay = today;
        }
        fileStream = std::make_unique<LogFile>(saveLogDir + logFileName(curDay, fileNo));
        fileOpen_.store(true);
        return std::nullopt;
    } catch (const std::exception& e) {
        fileStream.reset();
        fileOpen_.store(false);
        return failureText(e.what(), "Ambrel.LogWrite-create()");
    }
}

void LogWrite::closeLocked(bool forGood) {
    // A rotation keeps the flag up: writers that test it meanwhile must still queue their
    // lines for the next file rather than drop them.
    if (forGood) fileOpen_.store(false);
    if (!fileStream) return;
    auto file = std::move(fileStream);
    file->close();
}

void LogWrite::close() {
    std::lock_guard lock(locker());
    closeLocked(true);
}

void LogWrite::write(std::string_view name, std::string_view level, std::string_view log) {
    if (log.empty()) return;
    LogOutputWay way = outputWay.load(std::memory_order_relaxed);
    bool console = Ambrel::toConsole(way);
    bool file = Ambrel::toFile(way) && fileOpen_.load(std::memory_order_relaxed);
    if (!console && !file) return;
    LineBuffer buffer;
    std::string& line = buffer.text;
    appendRecordLine(line, name, level, clock_(), log);
    // The console copy goes first and outside every lock: the engine hands it straight back
    // to the logger's listener, which may write a record of its own on this thread.
    if (console) sendToConsole(level, line);
    if (!file) return;
    line += terminator_;
    std::vector<std::string> failures;
    queue_.commit(line,
                  [&](std::span<const std::string_view> lines) { writeBatch(lines, failures); });
    // Reported only now, with no lock held and no commit running on this thread: the report
    // comes back to this writer as a record of its own.
    report(failures);
}

void LogWrite::writeBatch(std::span<const std::string_view> lines,
                          std::vector<std::string>& failures) {
    std::lock_guard lock(locker());
    run_.clear();
    std::int64_t runBytes = 0;
    auto flush = [&] {
        if (run_.empty()) return;
        try {
            fileStream->append(run_);
        } catch (const std::exception& e) {
            // A file that takes no more lines is let go like one that could not be opened.
            failures.push_back(failureText(e.what(), "Ambrel.LogWrite-write()"));
            fileStream.reset();
            fileOpen_.store(false);
        }
        run_.clear();
        runBytes = 0;
    };
    // The file's real size, not only this writer's share: another player writing into the same
    // folder appends to the same file.
    if (fileStream) fileStream->measureIfDue();
    for (std::string_view line : lines) {
        if (!fileStream) break;
        // The size is tested before the line goes in, so the line that takes a file past the
        // limit stays in it and the next one starts the new file.
        if (fileStream->length() + runBytes >= fileMaxSize) {
            flush();
            if (!fileStream) break;
            if (fileStream->measure() >= fileMaxSize) {
                rotateLocked(failures);
                if (!fileStream) break;
            }
        }
        run_.push_back(line);
        runBytes += std::int64_t(line.size());
    }
    if (fileStream) flush();
}

void LogWrite::rotateLocked(std::vector<std::string>& failures) {
    constexpr int kLastFileNo = std::numeric_limits<int>::max();
    for (;;) {
        // The day's numbers are used up (a file of that number was planted): the full file goes
        // on taking records rather than the number wrapping round, until the day changes.
        if (fileNo == kLastFileNo && logDay(clock_()) == curDay) return;
        try {
            closeLocked(false);
        } catch (const std::exception& e) {
            failures.push_back(failureText(e.what(), "Ambrel.LogWrite-close()"));
        }
        if (fileNo < kLastFileNo) ++fileNo;  // at the last one, create() starts the new day
        if (auto failure = create(curDay)) failures.push_back(std::move(*failure));
        // Another writer may have filled the next file already; it is passed over too.
        if (!fileStream || fileStream->length() < fileMaxSize) return;
    }
}

void LogWrite::report(const std::vector<std::string>& failures) {
    for (const auto& text : failures) engine::messageLog::error(text);
}

}  // namespace Ambrel
