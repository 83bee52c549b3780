#include "src/devtools/test_log.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Ambrel::devtools::TestLog;
using engine::LogKind;

void add(TestLog& log, LogKind kind, const std::string& text) {
    log.add(engine::LogMessage{kind, text, {}});
}

// A game logging without pause keeps only the recent lines, and a wait polling with its cursor
// looks at each line once.
TEST(TestLog, KeepsTheRecentLinesAndScansEachOnce) {
    TestLog log({.recentLines = 100, .notes = 20, .tail = 3});
    add(log, LogKind::Plain, "the first line");
    for (int i = 2; i <= 10000; ++i) add(log, LogKind::Plain, "line " + std::to_string(i));
    EXPECT_EQ(log.dropped(), 9900u);
    EXPECT_EQ(log.find({"the first line"}, 0).line, 0) << "fell out of the recent lines";

    auto miss = log.find({"no such text"}, 0);
    EXPECT_EQ(miss.line, 0);
    EXPECT_EQ(miss.scanned, 10000);
    add(log, LogKind::Plain, "the answer");
    auto hit = log.find({"nothing", "answer"}, miss.scanned);
    EXPECT_EQ(hit.line, 10001);
    EXPECT_EQ(hit.text, "the answer");
    // From a matched line on, an earlier one is not found again.
    EXPECT_EQ(log.find({"answer"}, hit.line).line, 0);
    EXPECT_EQ(log.tail(), (std::vector<std::string>{"line 9999", "line 10000", "the answer"}));

    log.clear();
    EXPECT_EQ(log.dropped(), 0u);
    EXPECT_TRUE(log.tail().empty());
    add(log, LogKind::Plain, "after the clear");
    EXPECT_EQ(log.find({"after"}, 0).text, "after the clear");
}

// Warnings and errors are kept apart from the plain lines, once per text with a count, so a
// flood neither pushes them out nor repeats them.
TEST(TestLog, KeepsWarningsAndErrorsOncePerText) {
    TestLog log({.recentLines = 10, .notes = 3, .tail = 2});
    add(log, LogKind::Warning, "no server list\nsecond line not shown");
    for (int i = 0; i < 500; ++i) add(log, LogKind::Plain, "plain " + std::to_string(i));
    for (int i = 0; i < 4; ++i) add(log, LogKind::Error, "the same error");
    add(log, LogKind::Exception, "boom");
    // The game logger's records differ in their time alone: one text.
    add(log, LogKind::Error,
        "[ERROR][2027-01-04 08:06:59:608][Ambrel.Util-LogError(): ] the same error");
    add(log, LogKind::Warning, "a fourth text");
    add(log, LogKind::Warning, "a fifth text");
    EXPECT_EQ(log.notes(), (std::vector<std::string>{"[Warning] no server list",
                                                     "[Error] the same error (5 times)",
                                                     "[Exception] boom", "... and 2 more"}));
    EXPECT_EQ(log.takeExceptions(), std::vector<std::string>{"boom"});
    EXPECT_TRUE(log.takeExceptions().empty());
}

}  // namespace
