#include "src/devtools/error_report.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using Ambrel::devtools::ErrorList;
using Ambrel::devtools::ErrorReport;
using Ambrel::devtools::lineOf;
using Ambrel::devtools::readError;

TEST(ErrorReport, ReadsMessageTracebackAndTheLineItPointsAt) {
    struct Case {
        const char* text;
        const char* message;
        const char* chunk;  // "" for none
        int line;
        bool traceback;
    };
    const Case cases[] = {
        {"game/world.lua:12: attempt to call a nil value\nstack traceback:\n\t[C]: in ?\n",
         "game/world.lua:12: attempt to call a nil value", "game/world.lua", 12, true},
        // An error raised with level 0 has no place; the traceback still names one.
        {"boom\nstack traceback:\n\t[C]: in function 'error'\n\tGame.lua:7: in function "
         "<Game.lua:5>",
         "boom", "Game.lua", 7, true},
        // Chunks of text have no file to show.
        {"[string \"LuaState\"]:1: oops", "[string \"LuaState\"]:1: oops", "", 0, false},
        {"plain engine error", "plain engine error", "", 0, false},
        {"/abs/tests/x_test.lua:3: no", "/abs/tests/x_test.lua:3: no", "/abs/tests/x_test.lua", 3,
         false},
        {"name.lua: without a line", "name.lua: without a line", "", 0, false},
        // The logger's record line: its level, time and caller are not the message.
        {"[ERROR][2027-01-04 08:06:59:608][Ambrel.Util-LogError(): ] Bag.lua:9: the gate",
         "Bag.lua:9: the gate", "Bag.lua", 9, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ErrorReport r = readError("exception", c.text, "Driver.update on 'Driver'\n");
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(r.where, "Driver.update on 'Driver'");
        EXPECT_EQ(!r.traceback.empty(), c.traceback);
        if (*c.chunk) {
            ASSERT_TRUE(r.location);
            EXPECT_EQ(r.location->chunk, c.chunk);
            EXPECT_EQ(r.location->line, c.line);
        } else {
            EXPECT_FALSE(r.location);
        }
    }
}

TEST(ErrorReport, SourceLineOfAFile) {
    auto path = std::filesystem::temp_directory_path() / "ambrel-error-report-lines.lua";
    std::ofstream(path) << "local a = 1\r\n\tlocal b = a + nil\nreturn b";
    // The carriage return is dropped and the tab becomes four spaces. Lines count from 1, so 0 has
    // no result, and the last line counts without a closing line break.
    EXPECT_EQ(lineOf(path.string(), 2), "    local b = a + nil");
    EXPECT_EQ(lineOf(path.string(), 3), "return b");
    EXPECT_FALSE(lineOf(path.string(), 4));
    EXPECT_FALSE(lineOf(path.string(), 0));
    EXPECT_FALSE(lineOf("/nonexistent/file.lua", 1));
    std::filesystem::remove(path);
}

TEST(ErrorList, TheSameErrorAgainCountsAndADismissedOneStaysAway) {
    ErrorList list(3);
    auto err = [](const char* text) { return readError("exception", text, ""); };
    list.add(err("a.lua:1: x"));
    list.add(err("b.lua:2: y"));
    EXPECT_EQ(list.add(err("a.lua:1: x")).count, 2u);
    EXPECT_EQ(list.size(), 2u);
    EXPECT_EQ(list.showing()->message, "a.lua:1: x");

    list.dismissAll();
    EXPECT_EQ(list.showing(), nullptr);
    // A repeat of a dismissed error is counted, not shown; a new one is shown.
    EXPECT_EQ(list.add(err("a.lua:1: x")).count, 3u);
    EXPECT_EQ(list.showing(), nullptr);
    list.add(err("c.lua:3: z"));
    EXPECT_EQ(list.showing()->message, "c.lua:3: z");

    // Records of the same error at other times are the same error.
    list.add(err("[ERROR][2027-01-04 08:06:59:608][Ambrel.Util-LogError(): ] shut"));
    EXPECT_EQ(
        list.add(err("[ERROR][2027-01-04 08:07:00:001][Ambrel.Util-LogError(): ] shut")).count, 2u);

    // The oldest goes when the list is full.
    list.add(err("d.lua:4: w"));
    EXPECT_EQ(list.size(), 3u);
    EXPECT_EQ(list.add(err("b.lua:2: y")).count, 1u);
}

}  // namespace
