// The file writer: record lines, console routing, folders, file numbering, rotation, the
// midnight rule, output ways, close and open failures.
#include <gmock/gmock.h>

#include "src/diag/log_write.h"
#include "tests/diag/diag_fixture.h"

namespace diag_test {
namespace {

using Ambrel::LogOutputWay;
using Ambrel::LogWrite;
using engine::LogKind;
using engine::RuntimePlatform;
using ::testing::ElementsAre;
using ::testing::MatchesRegex;

// The fixture starts each test as an Android run at 08:30:15.042 on 1 May 2024. Its clock moves
// only through step(), so stamps can be compared exactly and records without a step between them
// carry the same time.
class LogWriteTest : public DiagTest {};

TEST(LogTime, FormatsTwentyFourHourClockWithMillisecondsAfterAColon) {
    struct Case {
        Ambrel::LocalMillis t;
        const char* stamp;
        const char* day;
    } cases[] = {
        {localTime(2024y / May / 1, 8h + 30min + 15s + 42ms), "2024-05-01 08:30:15:042",
         "20240501"},
        // The same second again, then the next one: a second kept from the last line is only
        // reused while it lasts.
        {localTime(2024y / May / 1, 8h + 30min + 15s + 999ms), "2024-05-01 08:30:15:999",
         "20240501"},
        {localTime(2024y / May / 1, 8h + 30min + 16s), "2024-05-01 08:30:16:000", "20240501"},
        {localTime(1999y / December / 31, 23h + 59min + 59s + 999ms), "1999-12-31 23:59:59:999",
         "19991231"},
        {localTime(2030y / January / 2, 0ms), "2030-01-02 00:00:00:000", "20300102"},
        {localTime(2024y / February / 29, 13h + 7ms), "2024-02-29 13:00:00:007", "20240229"},
    };
    for (auto& c : cases) {
        // The buffer is turned into a string by its size, not up to a terminator, so every byte of
        // it must belong to the stamp. The comparison holds only if kLogTimeLength is 23, the
        // length of "2024-05-01 08:30:15:042".
        char out[Ambrel::kLogTimeLength];
        Ambrel::formatLogTime(c.t, out);
        EXPECT_EQ(std::string(out, sizeof out), c.stamp);
        EXPECT_EQ(Ambrel::logDay(c.t), c.day);
    }
}

TEST_F(LogWriteTest, RecordLineHasLevelTimeNameAndTextInBracketsWithoutByteOrderMark) {
    LogWrite w(LogOutputWay::FILE, clock.fn());
    w.write("Ambrel.Util-Log(): ", "INFO", "login ok");
    // 15.042 s plus 1.5 s gives the 16:542 stamp of both later records.
    clock.step(1.5s);
    // An empty level or name keeps its brackets, and a line break inside the text goes into the
    // file as it is, without a new record head.
    w.write("", "", "no name\nsecond line");
    // \xC3 opens a two-byte UTF-8 sequence but a space follows, so that byte alone becomes the
    // replacement character EF BF BD. The two valid three-byte characters after it stay unchanged.
    w.write("X-y(): ", "WARNING", "bad \xC3 byte \xE4\xB8\xAD\xE6\x96\x87");
    // The whole file is compared while the writer is still open, so a record must have reached the
    // file by the time write() returns, and a byte order mark at the front would show.
    EXPECT_EQ(readFile(logDir / "log_20240501_1.log"),
              "[INFO][2024-05-01 08:30:15:042][Ambrel.Util-Log(): ] login ok\n"
              "[][2024-05-01 08:30:16:542][] no name\nsecond line\n"
              "[WARNING][2024-05-01 08:30:16:542][X-y(): ] bad \xEF\xBF\xBD byte "
              "\xE4\xB8\xAD\xE6\x96\x87\n");
    EXPECT_TRUE(console.entries().empty());
}

// The level is matched as a whole name: SYS_ERROR contains ERROR and still comes out plain. EXCEPT
// is shown as an error, not as LogKind::Exception.
TEST_F(LogWriteTest, ConsoleKindFollowsTheLevelName) {
    struct Case {
        const char* level;
        LogKind kind;
    } cases[] = {{"ERROR", LogKind::Error},      {"EXCEPT", LogKind::Error},
                 {"WARNING", LogKind::Warning},  {"DEBUG", LogKind::Plain},
                 {"INFO", LogKind::Plain},       {"SYS_ERROR", LogKind::Plain},
                 {"SYS_EXCEPT", LogKind::Plain}, {"", LogKind::Plain}};
    LogWrite w(LogOutputWay::CONSLE, clock.fn());
    for (auto& c : cases) {
        // Emptied for each level, so the size check below proves one entry per record.
        console.clear();
        w.write("N(): ", c.level, "text");
        auto e = console.entries();
        ASSERT_EQ(e.size(), 1u) << c.level;
        EXPECT_EQ(e[0].kind, c.kind) << c.level;
        // The console gets the line without its terminator.
        EXPECT_EQ(e[0].text, "[" + std::string(c.level) + "][2024-05-01 08:30:15:042][N(): ] text");
    }
}

// Both outputs are on and the level is ERROR, so neither the route nor the severity lets an empty
// text through. An empty level or name, by contrast, does not suppress a record.
TEST_F(LogWriteTest, EmptyTextGoesNowhere) {
    LogWrite w(LogOutputWay::ALL, clock.fn());
    w.write("N(): ", "ERROR", "");
    EXPECT_TRUE(console.entries().empty());
    EXPECT_EQ(readFile(logDir / "log_20240501_1.log"), "");
}

TEST_F(LogWriteTest, FolderAndLineEndDependOnThePlatform) {
    // Phones log under the data folder. The Windows desktop drops the last part of the asset path
    // but keeps the slash before it, hence the "//" in the expected string, while fileDir names
    // the same folder with one slash. Editors take the project folder's name, "proj" from
    // "/work/proj/assets", and place it under the data folder, with either kind of slash in the
    // asset path.
    struct Case {
        RuntimePlatform identity;
        std::string assetDir;  // relative to the test folder; empty keeps the platform's own
        std::string dir;       // expected, relative to the test folder
        std::string fileDir;   // where the file really lies
        const char* terminator;
    } cases[] = {
        {RuntimePlatform::Android, "", "/data/Log/", "data/Log", "\n"},
        {RuntimePlatform::IPhone, "", "/data/Log/", "data/Log", "\n"},
        {RuntimePlatform::WindowsDesktop, "/Game/Game_Data/packaged",
         "/Game/Game_Data//RunResource/Log/", "Game/Game_Data/RunResource/Log", "\r\n"},
        // The asset folder's name further up the path stays where it is.
        {RuntimePlatform::WindowsDesktop, "/assets/Game/assets", "/assets/Game//RunResource/Log/",
         "assets/Game/RunResource/Log", "\r\n"},
        {RuntimePlatform::LinuxEditor, "/work/proj/assets", "/data/proj/RunResource/Log/",
         "data/proj/RunResource/Log", "\n"},
        {RuntimePlatform::WindowsEditor, "\\work\\proj\\assets", "/data/proj/RunResource/Log/",
         "data/proj/RunResource/Log", "\r\n"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::string(engine::platformName(c.identity)) + " " + c.assetDir);
        usePlatform(c.identity);
        // A path with backslashes gets a drive letter and need not exist, since only its project
        // name shows up in the result. The others are placed under the test folder, because the
        // Windows desktop logs beside its assets.
        if (!c.assetDir.empty())
            engine::platform().assetDir =
                c.assetDir[0] == '\\' ? "C:" + c.assetDir : root.string() + c.assetDir;
        console.clear();
        {
            LogWrite w(LogOutputWay::FILE, clock.fn());
            EXPECT_EQ(w.logDirectory(), root.string() + c.dir);
            w.write("N(): ", "INFO", "x");
        }
        EXPECT_EQ(readFile(root / c.fileDir / "log_20240501_1.log"),
                  "[INFO][2024-05-01 08:30:15:042][N(): ] x" + std::string(c.terminator));
        // An editor run announces its folder on the console even though the writer's output way is
        // FILE. "SAVE PATH" and the folder are joined without a space.
        if (engine::isEditor(c.identity)) {
            ASSERT_EQ(console.entries().size(), 1u);
            EXPECT_EQ(console.entries()[0].kind, LogKind::Plain);
            EXPECT_EQ(console.entries()[0].text, "SAVE PATH" + root.string() + c.dir);
        } else {
            EXPECT_TRUE(console.entries().empty());
        }
        // Some cases share a folder, such as the two phones. A log left behind would be appended
        // to by the next case and break its exact comparison.
        fs::remove_all(root / c.fileDir);
    }
}

TEST_F(LogWriteTest, StartUpAppendsToTheDaysHighestNumberedFile) {
    // Numbers compare as numbers: 10 beats 9, although "9" sorts after "10" as text. A number too
    // big for 32 bits, a negative one and an empty one are passed over like any other foreign
    // name.
    struct Case {
        std::vector<std::string> present;
        std::string expected;
    } cases[] = {
        {{}, "log_20240501_1.log"},
        {{"log_20240501_1.log", "log_20240501_2.log", "log_20240501_3.log"}, "log_20240501_3.log"},
        // Other days and other shapes do not count.
        {{"log_20240501_2.log", "log_20240430_9.log", "log_20240501.log", "log_20240501_7_x.log",
          "x_log_20240501_8.log", "log_20240501_x.log", "log_20240501_6", "log_20240501_5.log.bak",
          "log_20240501_99999999999.log", "log_20240501_.log", "log_20240501_-4.log"},
         "log_20240501_2.log"},
        // Only the middle piece is looked at, whatever the first one says.
        {{"app_20240501_4.txt"}, "log_20240501_4.log"},
        {{"log_20240501_10.log", "log_20240501_9.log"}, "log_20240501_10.log"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.expected);
        fs::remove_all(logDir);
        for (auto& name : c.present) writeFile(logDir / name, "old\n");
        // Its number, 11, is above that of every file expected here, so a writer that counted
        // folders would pick it and fail the case.
        fs::create_directories(logDir / "log_20240501_11.log");  // a folder never counts
        {
            LogWrite w(LogOutputWay::FILE, clock.fn());
            w.write("", "INFO", "new");
        }
        // When the expected file was there beforehand, its old line must still come first.
        // Otherwise the writer creates it and it holds the new record alone.
        std::string before =
            std::count(c.present.begin(), c.present.end(), c.expected) ? "old\n" : "";
        EXPECT_EQ(readFile(logDir / c.expected),
                  before + "[INFO][2024-05-01 08:30:15:042][] new\n");
        auto files = filesIn(logDir);
        // filesIn() lists regular files only, so the planted folder is not counted. With only
        // app_20240501_4.txt present, the writer adds log_20240501_4.log and the total is 2.
        EXPECT_EQ(files.size(), c.present.size() + (before.empty() ? 1 : 0));
    }
}

// The record is 36 bytes long. With 5242879 bytes in the file, one below the limit, the first
// record still goes in and makes 5242915, and the second opens _2 with 36. With exactly 5242880
// the file is already full, so both records go to _2, which ends at 72.
TEST_F(LogWriteTest, FileIsFullAtExactlyTheLimitTestedBeforeTheLineGoesIn) {
    const std::string line = "[INFO][2024-05-01 08:30:15:042][] r\n";
    struct Case {
        std::int64_t prefill;
        std::vector<std::int64_t> sizes;  // of _1 and _2 after two records
    } cases[] = {
        {kLimit - 1, {kLimit - 1 + std::int64_t(line.size()), std::int64_t(line.size())}},
        {kLimit, {kLimit, 2 * std::int64_t(line.size())}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.prefill);
        fs::remove_all(logDir);
        writeFile(logDir / "log_20240501_1.log", std::string(std::size_t(c.prefill), 'o'));
        {
            LogWrite w(LogOutputWay::FILE, clock.fn());
            w.write("", "INFO", "r");
            w.write("", "INFO", "r");
        }
        EXPECT_EQ(fs::file_size(logDir / "log_20240501_1.log"), std::uintmax_t(c.sizes[0]));
        EXPECT_EQ(fs::file_size(logDir / "log_20240501_2.log"), std::uintmax_t(c.sizes[1]));
        EXPECT_EQ(filesIn(logDir).size(), 2u);
    }
}

TEST_F(LogWriteTest, DayRollsOverOnlyWhenTheFileIsFull) {
    TestClock late{localTime(2024y / May / 1, 23h + 59min + 59s)};
    LogWrite w(LogOutputWay::FILE, late.fn());
    w.write("", "INFO", "before midnight");
    // From 23:59:59 to 00:00:01 on 2 May. The record's stamp changes day at once, while the file
    // keeps the day it was opened under.
    late.step(2s);
    w.write("", "INFO", "after midnight");
    EXPECT_THAT(filesIn(logDir), ElementsAre("log_20240501_1.log"));
    // One big record takes the file past its limit and still goes into it...
    w.write("", "INFO", std::string(std::size_t(kLimit), 'z'));
    EXPECT_THAT(filesIn(logDir), ElementsAre("log_20240501_1.log"));
    // ...and the next one starts the new day at number 1.
    w.write("", "INFO", "next");
    EXPECT_THAT(filesIn(logDir), ElementsAre("log_20240501_1.log", "log_20240502_1.log"));
    const std::string start =
        "[INFO][2024-05-01 23:59:59:000][] before midnight\n"
        "[INFO][2024-05-02 00:00:01:000][] after midnight\n";
    // Only the start is compared, because the record of five million characters follows it.
    EXPECT_EQ(readFile(logDir / "log_20240501_1.log").substr(0, start.size()), start);
    EXPECT_EQ(readFile(logDir / "log_20240502_1.log"), "[INFO][2024-05-02 00:00:01:000][] next\n");
}

// Two players logging into one folder share its files: each moves on when the file holds the
// limit, whoever wrote it. Big records are measured each time (a file ends one record over);
// small ones at least every 4 KiB of a writer's own, so a file ends a few KiB over at most.
TEST_F(LogWriteTest, TwoWritersOnOneFolderRotateOnTheFilesRealSize) {
    // A big record is 1048611 bytes, so five of them pass the limit and twelve fill files of 5, 5
    // and 2. Small ones are 235 bytes each and 14100000 in total, which also makes three files.
    struct Case {
        std::size_t body;
        int records;
        std::int64_t slack;  // beyond the limit
    } cases[] = {{1 << 20, 12, 0}, {200, 60000, 16 * 1024}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.body);
        fs::remove_all(logDir);
        const std::string body(c.body, 'r');
        // Only the length matters here, so the body may stand after the line break: 35 bytes of
        // head and line end plus the body.
        const auto record = std::int64_t(("[INFO][2024-05-01 08:30:15:042][] \n" + body).size());
        {
            LogWrite a(LogOutputWay::FILE, clock.fn()), b(LogOutputWay::FILE, clock.fn());
            // The writers take turns while both are open, so each writes only half of the bytes.
            // One that counted just its own would let a file grow to about twice the limit.
            for (int i = 0; i < c.records; ++i) (i % 2 ? b : a).write("", "INFO", body);
        }
        const auto files = filesIn(logDir);
        const std::int64_t total = c.records * record;
        // Total size divided by the limit, rounded up. This holds because the files overshoot the
        // limit by far less than the last one has left to fill.
        EXPECT_EQ(std::int64_t(files.size()), (total + kLimit - 1) / kLimit);
        std::int64_t sum = 0;
        for (auto& name : files) {
            auto size = std::int64_t(fs::file_size(logDir / name));
            EXPECT_LT(size, kLimit + record + c.slack) << name;
            sum += size;
        }
        // The sizes add up to every record written, so neither writer has lost or overwritten a
        // line of the other.
        EXPECT_EQ(sum, total);
    }
}

// A planted file with the last number there is: the writer stays on it while the day lasts
// (no wrap to a negative number) and starts the next day at 1.
TEST_F(LogWriteTest, PlantedLastFileNumberNeitherWrapsNorHoldsBackTheNextDay) {
    // 2147483647 is the largest 32-bit signed integer, so no next number exists. The file is
    // filled to the limit beforehand, which makes the first record ask for one.
    writeFile(logDir / "log_20240501_2147483647.log", std::string(std::size_t(kLimit), 'o'));
    LogWrite w(LogOutputWay::FILE, clock.fn());
    w.write("", "INFO", "one");
    w.write("", "INFO", "two");
    EXPECT_THAT(filesIn(logDir), ElementsAre("log_20240501_2147483647.log"));
    // Skipping the filler shows that both records were appended past the limit instead of being
    // dropped.
    EXPECT_EQ(readFile(logDir / "log_20240501_2147483647.log").substr(std::size_t(kLimit)),
              "[INFO][2024-05-01 08:30:15:042][] one\n[INFO][2024-05-01 08:30:15:042][] two\n");
    // Same time on the next day: the file is full and the date has changed, so numbering can start
    // again at 1.
    clock.step(24h);
    w.write("", "INFO", "next day");
    EXPECT_THAT(filesIn(logDir), ElementsAre("log_20240501_2147483647.log", "log_20240502_1.log"));
    EXPECT_EQ(readFile(logDir / "log_20240502_1.log"),
              "[INFO][2024-05-02 08:30:15:042][] next day\n");
}

TEST_F(LogWriteTest, WriterMadeConsoleOnlyNeverOpensAFile) {
    LogWrite w(LogOutputWay::CONSLE, clock.fn());
    // The way given to the constructor decides whether there is a file at all. Switching to FILE
    // later opens none, and the record appears on neither output.
    w.outputWay = LogOutputWay::FILE;
    w.write("", "INFO", "to file");
    EXPECT_TRUE(console.entries().empty());
    w.outputWay = LogOutputWay::ALL;
    w.write("", "INFO", "to both");
    ASSERT_EQ(console.entries().size(), 1u);
    EXPECT_EQ(console.entries()[0].text, "[INFO][2024-05-01 08:30:15:042][] to both");
    // Not even the folder has been created.
    EXPECT_FALSE(fs::exists(logDir));
}

TEST_F(LogWriteTest, CloseEndsFileOutputForGoodButNotConsoleOutput) {
    LogWrite w(LogOutputWay::ALL, clock.fn());
    w.write("", "INFO", "kept");
    w.close();
    // A second close must do no harm.
    w.close();
    w.write("", "INFO", "console only");
    w.outputWay = LogOutputWay::FILE;
    w.write("", "INFO", "nowhere");
    EXPECT_EQ(readFile(logDir / "log_20240501_1.log"), "[INFO][2024-05-01 08:30:15:042][] kept\n");
    auto e = console.entries();
    // The entries are "kept", which ALL sent to both outputs, and "console only". Once closed, a
    // writer set to FILE has nowhere to put a record.
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[1].text, "[INFO][2024-05-01 08:30:15:042][] console only");
}

TEST_F(LogWriteTest, UnusableLogFolderIsReportedAndOutputStaysOnTheConsole) {
    // A regular file stands where data/Log needs a folder, so the log folder cannot be created.
    writeFile(root / "data", "a file where the data folder should be");
    LogWrite w(LogOutputWay::ALL, clock.fn());
    auto errors = consoleOf(LogKind::Error);
    // The constructor itself reports the failure, before any record is written, and does not
    // throw.
    ASSERT_EQ(errors.size(), 1u);
    // The text after "message:" comes from the failure and may vary, so only the frame around it
    // and the reason are fixed.
    EXPECT_THAT(errors[0].text, MatchesRegex("message:.+,reason:Ambrel\\.LogWrite-create\\(\\)"));
    console.clear();
    w.write("", "INFO", "still shown");
    // One entry means that the record is shown and the folder failure is not reported again.
    ASSERT_EQ(console.entries().size(), 1u);
    EXPECT_EQ(console.entries()[0].text, "[INFO][2024-05-01 08:30:15:042][] still shown");
    EXPECT_TRUE(fs::is_regular_file(root / "data"));
}

TEST_F(LogWriteTest, FileThatTakesNoMoreLinesIsReportedOnceAndLetGo) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no device that refuses every write for lack of space";
#endif
    fs::create_directories(logDir);
    // Opening /dev/full succeeds and only writing to it fails, so this reaches the write error and
    // not the creation error of the test above.
    fs::create_symlink("/dev/full", logDir / "log_20240501_1.log");  // every write: no space
    LogWrite w(LogOutputWay::FILE, clock.fn());
    w.write("", "INFO", "lost");
    w.write("", "INFO", "not tried");
    auto errors = consoleOf(LogKind::Error);
    // Two records were written but only the first raised an error: after it the writer has given
    // up the file and does not try again.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_THAT(errors[0].text, MatchesRegex("message:.*log_20240501_1\\.log.*,reason:"
                                             "Ambrel\\.LogWrite-write\\(\\)"));
    w.outputWay = LogOutputWay::ALL;
    console.clear();
    w.write("", "INFO", "console");
    // With the console switched on after the failure, the record arrives as a plain line and no
    // further error comes with it.
    ASSERT_EQ(console.entries().size(), 1u);
    EXPECT_EQ(console.entries()[0].kind, LogKind::Plain);
}

}  // namespace
}  // namespace diag_test
