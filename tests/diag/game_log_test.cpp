// The leveled logger: the level set, the entry points and their caller names, and the engine
// listener that feeds engine errors and exceptions back into the log.
#include <gmock/gmock.h>

#include <stdexcept>
#include <thread>

#include "src/diag/game_log.h"
#include "tests/diag/diag_fixture.h"

namespace diag_test {
namespace {

using Ambrel::GameLog;
using Ambrel::LoggedException;
using Ambrel::LogLevel;
using Ambrel::LogOutputWay;
using engine::LogKind;
namespace ml = engine::messageLog;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Every record in these tests carries this one stamp, because no test here steps the fixture's
// clock. The brackets are included so that the level goes straight before it and the caller name
// straight after.
constexpr const char* kTime = "[2024-05-01 08:30:15:042]";
// The caller part of each record made by the engine listener. It names the listener's own method,
// not the code that raised the engine error, and the text after it brings its own leading space.
constexpr const char* kSys = "[Ambrel.GameLog-ProcessExceptionReport(): ]";

// Lines of a log file, each without its terminator (a record with line feeds spans several).
std::vector<std::string> linesOf(const fs::path& p) {
    std::vector<std::string> lines;
    std::istringstream in(readFile(p));
    // getline yields nothing extra after the last line feed, so an Except record with a two-line
    // trace gives exactly three elements here.
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

class GameLogTest : public DiagTest {
  protected:
    // The day comes from the fixture's clock and the number from an empty folder; a test that
    // rotates has to look at the later files itself.
    fs::path file() const { return logDir / "log_20240501_1.log"; }
    std::vector<std::string> lines() const { return linesOf(file()); }
};

// A second call site outside the test body. The record must name Run, the function that calls
// Info, and not the test that calls Run.
struct Caller {
    static void Run(GameLog& log, std::string_view text) { log.Info(text); }
};

// Each case changes a fresh logger and compares its levels in order, so a level in the wrong place
// fails just like a missing or doubled one.
TEST(GameLogLevels, SetKeepsOrderHasNoDuplicatesAndTakesOnlyKnownNames) {
    using L = LogLevel;
    struct Case {
        const char* what;
        std::function<void(GameLog&)> act;
        std::vector<L> levels;
    } cases[] = {
        {"default", [](GameLog&) {}, {L::DEBUG, L::INFO, L::WARIN, L::ERROR, L::EXCEPT}},
        {"ALL twice",
         [](GameLog& g) {
             // The default set is already full, so it is cleared first; without that the case
             // would pass even if ALL added nothing.
             g.Clear();
             g.AddLevel(L::ALL);
             g.AddLevel(L::ALL);
         },
         {L::DEBUG, L::INFO, L::WARIN, L::ERROR, L::EXCEPT}},
        {"insertion order",
         [](GameLog& g) {
             // ERROR keeps the first place it was given, and ALL appends only the four levels
             // still absent, in their usual order.
             g.Clear();
             g.AddLevel(L::ERROR);
             g.AddLevel(L::ALL);
         },
         {L::ERROR, L::DEBUG, L::INFO, L::WARIN, L::EXCEPT}},
        {"by text",
         [](GameLog& g) {
             // "WARNING" is the text name of WARIN. The text "ALL" adds nothing, unlike L::ALL:
             // otherwise DEBUG, INFO and ERROR would turn up in the result. The repeated EXCEPT is
             // held once.
             g.Clear();
             for (auto t : {"WARNING", "warning", "WARIN", "ALL", "", "EXCEPT", "EXCEPT"})
                 g.AddLevel(std::string_view(t));
         },
         {L::WARIN, L::EXCEPT}},
        {"values beyond the names",
         [](GameLog& g) {
             // 9 is taken although it has no name, and only once, while 0 and -3 are refused.
             g.Clear();
             g.AddLevel(L(9));
             g.AddLevel(L(0));
             g.AddLevel(L(-3));
             g.AddLevel(L(9));
         },
         {L(9)}},
    };
    for (auto& c : cases) {
        GameLog g;
        c.act(g);
        EXPECT_THAT(g.levels(), ElementsAreArray(c.levels)) << c.what;
    }
}

TEST_F(GameLogTest, EntryPointsRecordTheirLevelNameTextAndCaller) {
    // With file output only, the error records do not pass through the console, so the listener
    // adds no SYS_ERROR records to the expected list.
    GameLog log(LogOutputWay::FILE, clock.fn());
    // TEST_F turns the suite and test names into a class whose body is TestBody, and that is the
    // caller the logger sees. Renaming the test means changing this string too.
    const std::string me =
        "[diag_test.{anonymous}.GameLogTest_EntryPointsRecordTheirLevelNameTextAndCaller_Test-"
        "TestBody(): ]";
    log.Debug("d");
    log.Info("i");
    log.Warin("w");
    log.Error("e");
    // The trace given to LoggedException becomes the reason, line feed and all, so this record
    // takes three lines of the file.
    log.Except(LoggedException("boom", "at A\nat B"));
    // A plain standard exception brings no trace, yet the "reason:" line is still written, with
    // nothing after it.
    log.Except(std::runtime_error("bare"));
    // The numbers are those of the levels: 3 is recorded as WARNING and 4 as ERROR. A cause is put
    // on lines of its own below the text.
    log.Write(3, "numeric");
    log.Write(4, "with cause", LoggedException("inner", "at C"));
    // 0, 6 and -1 leave no record, and neither does 9 until AddLevel puts it into the set.
    log.Write(0, "dropped");
    log.Write(6, "dropped");
    log.Write(-1, "dropped");
    log.Write(9, "dropped until enabled");
    log.AddLevel(LogLevel(9));
    // Being in the set is enough to be recorded. 9 has no name, so its level brackets stay empty.
    log.Write(9, "unnamed level");
    Caller::Run(log, "forwarded");
    // An empty text makes no record at all, so the forwarded line remains the last one in the
    // file.
    log.Info("");
    EXPECT_THAT(
        lines(),
        ElementsAre(
            "[DEBUG]" + std::string(kTime) + me + " d", "[INFO]" + std::string(kTime) + me + " i",
            "[WARNING]" + std::string(kTime) + me + " w",
            "[ERROR]" + std::string(kTime) + me + " e",
            "[EXCEPT]" + std::string(kTime) + me + " message:boom", "reason:at A", "at B",
            "[EXCEPT]" + std::string(kTime) + me + " message:bare",
            "reason:", "[WARNING]" + std::string(kTime) + me + " numeric",
            "[ERROR]" + std::string(kTime) + me + " with cause", "message:inner", "reason:at C",
            "[]" + std::string(kTime) + me + " unnamed level",
            "[INFO]" + std::string(kTime) + "[diag_test.{anonymous}.Caller-Run(): ] forwarded"));
}

// The level set also governs the listener: an engine error needs ERROR in the set and an engine
// exception needs EXCEPT, so an empty set silences both.
TEST_F(GameLogTest, ClearedSetRecordsNothingNotEvenEngineErrors) {
    GameLog log(LogOutputWay::FILE, clock.fn());
    log.Clear();
    log.Error("e");
    log.Except(std::runtime_error("x"));
    ml::error("engine error");
    ml::exception("engine exception", "at X");
    EXPECT_THAT(lines(), IsEmpty());
}

// With console and file on, an error record reaches the console as an error, which the
// engine hands back to the listener: its SYS_ERROR record lands in the file first.
TEST_F(GameLogTest, ErrorRecordsComeBackThroughTheEngineAsSysErrorRecords) {
    struct Case {
        const char* what;
        std::function<void(GameLog&)> act;
        std::string record;  // level and text of the record as it stands after its prefix
    } cases[] = {
        {"Error", [](GameLog& g) { g.Error("x"); }, "[ERROR]"},
        {"Except", [](GameLog& g) { g.Except(LoggedException("m", "t")); }, "[EXCEPT]"},
        {"Write 4", [](GameLog& g) { g.Write(4, "x"); }, "[ERROR]"},
        {"Write 5", [](GameLog& g) { g.Write(5, "x"); }, "[EXCEPT]"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Folder and console are emptied before the logger is made, since the whole file and the
        // full list of console entries are compared for each case.
        fs::remove_all(logDir);
        console.clear();
        {
            // The logger ends with this scope and stops listening, so in the next case only that
            // case's own logger answers the engine's errors.
            GameLog log(LogOutputWay::ALL, clock.fn());
            c.act(log);
        }
        auto e = console.entries();
        // Two entries and no more: the SYS_ERROR record goes out as Plain, so the listener does
        // not pick it up. Sent as an error it would come back again and again.
        ASSERT_EQ(e.size(), 2u);
        EXPECT_EQ(e[0].kind, LogKind::Error);
        EXPECT_EQ(e[1].kind, LogKind::Plain);
        const std::string& original = e[0].text;
        // rfind with position 0 looks only at the start of the string, so this is a "starts with"
        // test.
        EXPECT_EQ(original.rfind(c.record + kTime, 0), 0u) << original;
        // The whole original line, prefix included, becomes the message. The reason is empty even
        // for Except, whose own reason is already part of that message.
        std::string sys =
            "[SYS_ERROR]" + std::string(kTime) + kSys + " message:" + original + "\nreason:";
        EXPECT_EQ(e[1].text, sys);
        EXPECT_EQ(readFile(file()), sys + "\n" + original + "\n");
    }
}

TEST_F(GameLogTest, ListenerRecordsOnlyEngineErrorsAndExceptionsFromAnyThread) {
    GameLog log(LogOutputWay::FILE, clock.fn());
    // An engine error like the one sent below, yet it leaves no record: the listener passes over
    // this message because of its wording.
    ml::error("Failed to get pixels of splat texture 3");
    ml::warning("a warning");
    ml::log(LogKind::Assert, "an assert");
    ml::plain("plain");
    ml::error("engine error");
    ml::exception("engine exception", "Driver.update on 'Driver'");
    std::thread worker([] { ml::error("from the receive thread"); });
    // Joining here fixes the place of the worker's record in the expected order, and ensures it is
    // written before reports are switched off.
    worker.join();
    // True means that reports are off, so the engine error that follows is not recorded.
    log.isCloseReport = true;
    ml::error("while reports are off");
    log.isCloseReport = false;
    // With EXCEPT alone in the set the engine error is dropped and the engine exception still
    // recorded, its empty stack giving a bare "reason:" line.
    log.Clear();
    log.AddLevel(LogLevel::EXCEPT);
    ml::error("error level off");
    ml::exception("exception level on", "");
    std::string sys = std::string(kTime) + kSys;
    EXPECT_THAT(lines(),
                ElementsAre("[SYS_ERROR]" + sys + " message:engine error",
                            "reason:", "[SYS_EXCEPT]" + sys + " message:engine exception",
                            "reason:Driver.update on 'Driver'",
                            "[SYS_ERROR]" + sys + " message:from the receive thread", "reason:",
                            "[SYS_EXCEPT]" + sys + " message:exception level on", "reason:"));
}

TEST_F(GameLogTest, FailedRotationIsReportedAndItsSysErrorStaysOnTheConsole) {
    // Filled to exactly the limit, so the very first record has to move on to number 2, where a
    // folder is in the way.
    writeFile(file(), std::string(std::size_t(kLimit), 'o'));
    fs::create_directories(logDir / "log_20240501_2.log");  // the next file cannot be opened
    GameLog log(LogOutputWay::ALL, clock.fn());
    log.Info("i");
    log.Info("after");
    auto e = console.entries();
    // In order: the first record, the report of the failed rotation, the listener's SYS_ERROR for
    // that report, and the second record. The file is already given up by then, so the last two
    // reach the console only.
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(e[0].text, "[INFO]" + std::string(kTime) +
                             "[diag_test.{anonymous}.GameLogTest_"
                             "FailedRotationIsReportedAndItsSysErrorStaysOnTheConsole_Test-"
                             "TestBody(): ] i");
    EXPECT_EQ(e[1].kind, LogKind::Error);
    EXPECT_THAT(e[1].text, ::testing::MatchesRegex("message:.*log_20240501_2\\.log.*,reason:"
                                                   "Ambrel\\.LogWrite-create\\(\\)"));
    EXPECT_EQ(e[2].kind, LogKind::Plain);
    EXPECT_EQ(e[2].text,
              "[SYS_ERROR]" + std::string(kTime) + kSys + " message:" + e[1].text + "\nreason:");
    EXPECT_THAT(e[3].text, ::testing::EndsWith("] after"));
    // An unchanged size shows that nothing was added to the full file, neither the records nor the
    // SYS_ERROR.
    EXPECT_EQ(fs::file_size(file()), std::uintmax_t(kLimit));
}

TEST_F(GameLogTest, OutputWayIsTheWritersAndCloseEndsTheFile) {
    GameLog log(LogOutputWay::ALL, clock.fn());
    EXPECT_EQ(log.outputWay(), LogOutputWay::ALL);
    log.outputWay(LogOutputWay::FILE);
    log.Info("file only");
    EXPECT_THAT(console.entries(), IsEmpty());
    log.close();
    // After close only the console can still take records; the file keeps the single line it had.
    log.outputWay(LogOutputWay::CONSLE);
    log.Info("console only");
    EXPECT_EQ(console.entries().size(), 1u);
    EXPECT_EQ(lines().size(), 1u);
}

TEST_F(GameLogTest, DestroyedLoggerStopsListening) {
    { GameLog log(LogOutputWay::FILE, clock.fn()); }
    // A listener still registered here would be called on a logger that no longer exists.
    ml::error("after the logger");
    EXPECT_THAT(lines(), IsEmpty());
}

}  // namespace
}  // namespace diag_test
