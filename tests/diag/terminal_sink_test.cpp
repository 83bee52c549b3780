// The terminal copy of the log: control characters shown, not obeyed; repeats counted.
#include "src/diag/terminal_sink.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#ifndef _WIN32
#include <unistd.h>
#endif

#include "src/diag/record_line.h"

namespace {

using Ambrel::TerminalSink;
using engine::LogKind;
using namespace std::chrono_literals;

// Caret form is the control byte with bit 64 flipped: 0x1b becomes "[", 0x07 "G" and 0x7f "?". A
// carriage return survives only in front of a line feed; alone it would let later text overwrite
// the line, so it turns into ^M. The two bytes C2 9B are one C1 control, U+009B, and give a single
// ^?.
TEST(TerminalText, ControlsInCaretFormLineBreaksAndTabsKept) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"\x1b]0;owned\x07 name", "^[]0;owned^G name"},
        {"\x1b[2J\x1b[31mred", "^[[2J^[[31mred"},
        {"a\tb\nc", "a\tb\nc"},
        {"line\r\nnext", "line\r\nnext"},
        {"over\rwrite", "over^Mwrite"},
        {"del\x7f c1\xc2\x9b", "del^? c1^?"},
        {"聊天 ok", "聊天 ok"},
    };
    for (auto& c : cases) EXPECT_EQ(Ambrel::terminalText(c.in), c.out) << c.in;
}

// The text may hold brackets of its own, and the name keeps its trailing ": " and may be empty. A
// missing time, a time shorter than the full form or an unclosed name makes the whole line no
// record.
TEST(RecordLine, ReadsItsPartsAndRefusesOtherTexts) {
    auto r = Ambrel::readRecordLine(
        "[ERROR][2027-01-04 08:06:59:608][Ambrel.Util-LogError(): ] the [gate] is shut");
    // ASSERT leaves the test here, so the dereferences below never touch an empty optional.
    ASSERT_TRUE(r);
    EXPECT_EQ(r->level, "ERROR");
    EXPECT_EQ(r->time, "2027-01-04 08:06:59:608");
    EXPECT_EQ(r->name, "Ambrel.Util-LogError(): ");
    EXPECT_EQ(r->text, "the [gate] is shut");
    auto empty = Ambrel::readRecordLine("[INFO][2027-01-04 08:06:59:608][] x");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->name, "");
    EXPECT_EQ(empty->text, "x");
    for (const char* other : {"plain text", "[ERROR] no time", "[ERROR][2027-01-04][x] short",
                              "[ERROR][2027-01-04 08:06:59:608][no end"})
        EXPECT_FALSE(Ambrel::readRecordLine(other)) << other;
}

// Drives a sink with a string as its terminal and a clock that moves only when a test changes now.
// The sink's callbacks reach out and now through this, so both are declared before it: they are
// built first and destroyed last.
struct SinkFixture : ::testing::Test {
    std::string out;
    std::chrono::steady_clock::time_point now{};
    TerminalSink sink{[this](std::string_view s) { out += s; }, [this] { return now; }, 5s};

    void log(LogKind kind, std::string_view text, std::string_view trace = {}) {
        sink.write(engine::LogMessage{kind, text, trace});
    }
    // The time argument is only seconds and milliseconds: "59:608" makes 08:06:59:608.
    std::string record(const char* time, const char* text) {
        std::string line = "[ERROR][2027-01-04 08:06:";
        return line + time + "][Ambrel.Util-LogError(): ] " + text;
    }
};

TEST_F(SinkFixture, ARepeatedRecordIsPrintedOnceAndCounted) {
    // The record's time differs in every copy; the rest is the same.
    log(LogKind::Error, record("59:608", "boss missing"));
    // The clock stands still in this test, so the 5s interval can't bring the count out; only the
    // different message does.
    for (int i = 0; i < 40; ++i) log(LogKind::Error, record("59:640", "boss missing"));
    EXPECT_EQ(out, "[Error] " + record("59:608", "boss missing") + "\n");
    // A different message tells the count first.
    log(LogKind::Error, record("59:700", "another"));
    EXPECT_EQ(out, "[Error] " + record("59:608", "boss missing") +
                       "\n  (repeated 40 times)\n[Error] " + record("59:700", "another") + "\n");
}

// Error and echo alternate, so comparing a record with just the one before it would never find a
// repeat. Three rounds print the first pair and count 2, not 4: an echo adds nothing to the count
// of its error.
TEST_F(SinkFixture, TheLoggersEchoOfAnErrorGoesWithIt) {
    // An error of every frame comes with the logger's record of it each time.
    for (const char* time : {"59:608", "59:640", "59:673"}) {
        std::string error = record(time, "boss missing");
        log(LogKind::Error, error);
        log(LogKind::Plain, std::string("[SYS_ERROR][2027-01-04 08:06:") + time +
                                "][Ambrel.GameLog-ProcessExceptionReport(): ] message:" + error +
                                "\nreason:");
    }
    // Without this the two repeats would still be waiting, as no time passes and no other message
    // comes.
    sink.flush();
    EXPECT_EQ(out, "[Error] " + record("59:608", "boss missing") +
                       "\n[Log] [SYS_ERROR][2027-01-04 08:06:59:608][Ambrel.GameLog-"
                       "ProcessExceptionReport(): ] message:" +
                       record("59:608", "boss missing") + "\nreason:\n  (repeated 2 times)\n");
}

// The line is printed at 0s. The repeat at 1s is held, and the one at 6s is past the 5s interval,
// so both are told together as 2. The last repeat starts a new count, which the first flush tells
// as 1; the second flush has nothing to tell and prints nothing.
TEST_F(SinkFixture, RepeatsAreToldEveryFewSecondsAndAtTheFlush) {
    log(LogKind::Exception, "a.lua:1: x", "Driver.update");
    now += 1s;
    log(LogKind::Exception, "a.lua:1: x", "Driver.update");
    now += 5s;
    log(LogKind::Exception, "a.lua:1: x", "Driver.update");  // five seconds since the line
    log(LogKind::Exception, "a.lua:1: x", "Driver.update");
    sink.flush();
    sink.flush();
    EXPECT_EQ(out,
              "[Exception] a.lua:1: x\n  at Driver.update\n  (repeated 2 times)\n"
              "  (repeated 1 time)\n");
}

// Kind, text and trace must all match for a repeat. Each record here differs from its predecessor
// in just one of them.
TEST_F(SinkFixture, DifferentKindsTracesAndTextsAreNotRepeats) {
    log(LogKind::Error, "x");
    log(LogKind::Warning, "x");
    log(LogKind::Warning, "x", "trace");
    log(LogKind::Warning, "y", "trace");
    EXPECT_EQ(out, "[Error] x\n[Warning] x\n[Warning] x\n  at trace\n[Warning] y\n  at trace\n");
}

#ifndef _WIN32
// The player's stderr, read back through a file put in its place.
std::string stderrOf(const std::function<void()>& body) {
    // Text buffered earlier has to leave before the swap, or it would land in the file.
    std::fflush(stderr);
    int saved = ::dup(2);
    FILE* f = std::tmpfile();
    ::dup2(::fileno(f), 2);
    body();
    // Same in the other direction: what body() left in the buffer must reach the file before the
    // old descriptor returns.
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    std::string text;
    // Descriptor 2 shared its file position with f, so reading would otherwise begin at the end of
    // what was written.
    std::rewind(f);
    for (int c; (c = std::fgetc(f)) != EOF;) text += char(c);
    std::fclose(f);
    return text;
}

TEST(TerminalSinkInstall, TheEnginesStderrSinkWritesThroughItUntilItGoes) {
    std::string text = stderrOf([] {
        {
            // The sink stays in place as long as this object lives. Leaving the block prints the
            // waiting count, which is why it stands before the last line in the expected text.
            auto installed = TerminalSink::install();
            engine::messageLog::plain("title\x1b]0;x\x07");
            engine::messageLog::plain("title\x1b]0;x\x07");
        }
        // The raw escape byte comes through unchanged, which shows that the engine's own output is
        // back.
        engine::messageLog::plain("plain \x1b again");
    });
    EXPECT_EQ(text, "[Log] title^[]0;x^G\n  (repeated 1 time)\n[Log] plain \x1b again\n");
}
#endif

}  // namespace
