#include "src/diag/terminal_sink.h"

#include <cstdio>

#include "engine/platform/console_text.h"
#include "src/diag/record_line.h"

namespace Ambrel {
namespace {

void toStderr(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

// The message without what changes from one copy of it to the next: a record's time.
std::string sameness(const engine::LogMessage& m) {
    std::string key(engine::logKindName(m.kind));
    key += '\0';
    if (auto r = readRecordLine(m.text)) {
        key.append(r->level);
        key += '\0';
        key.append(r->name);
        key += '\0';
        key.append(r->text);
    } else {
        key.append(m.text);
    }
    key += '\0';
    key.append(m.stackTrace);
    return key;
}

bool echoes(std::string_view text, std::string_view previous) {
    auto r = readRecordLine(text);
    if (!r || !r->level.starts_with("SYS_") || previous.empty()) return false;
    return r->text.starts_with("message:") && r->text.substr(8).starts_with(previous);
}

}  // namespace

std::string terminalText(std::string_view text) {
    return engine::consoleText::caretForm(
        text, engine::consoleText::CarriageReturns::OnlyBeforeLineBreak);
}

TerminalSink::TerminalSink(Output out, Clock clock, std::chrono::seconds tellEvery)
    : out_(out ? std::move(out) : Output(&toStderr)),
      clock_(clock ? std::move(clock) : Clock(&std::chrono::steady_clock::now)),
      tellEvery_(tellEvery) {}

TerminalSink::~TerminalSink() {
    flush();
}

void TerminalSink::write(const engine::LogMessage& m) {
    // The logger's own record of an engine error it heard follows that error at once and
    // quotes it whole: it goes with the error, printed with its first copy, counted with none.
    if (echoes(m.text, lastText_)) {
        if (repeats_ == 0) print(m);
        return;
    }
    lastText_.assign(m.text);
    std::string key = sameness(m);
    auto now = clock_();
    if (key == last_) {
        ++repeats_;
        if (now - lastTold_ >= tellEvery_) {
            tellRepeats();
            lastTold_ = now;
        }
        return;
    }
    tellRepeats();
    last_ = std::move(key);
    lastTold_ = now;
    print(m);
}

void TerminalSink::print(const engine::LogMessage& m) {
    std::string line = "[";
    line += engine::logKindName(m.kind);
    line += "] ";
    line += terminalText(m.text);
    line += '\n';
    if (!m.stackTrace.empty()) {
        line += "  at ";
        line += terminalText(m.stackTrace);
        line += '\n';
    }
    out_(line);
}

void TerminalSink::flush() {
    tellRepeats();
}

void TerminalSink::tellRepeats() {
    if (repeats_ == 0) return;
    out_("  (repeated " + std::to_string(repeats_) + (repeats_ == 1 ? " time)\n" : " times)\n"));
    repeats_ = 0;
}

std::shared_ptr<void> TerminalSink::install() {
    struct Installed {
        std::shared_ptr<TerminalSink> sink = std::make_shared<TerminalSink>();
        ~Installed() {
            // Once the writer is replaced no call of it runs any more (the engine calls it
            // under the lock that replacing it takes), so the flush has the sink to itself.
            engine::messageLog::setStderrWriter({});
            sink->flush();
        }
    };
    auto installed = std::make_shared<Installed>();
    engine::messageLog::setStderrWriter(
        [sink = installed->sink](const engine::LogMessage& m) { sink->write(m); });
    return installed;
}

}  // namespace Ambrel
