// The debug console on a real pseudo-terminal: what it shows and in which colour, the input
// line and its commands, closing and reopening, and the terminal handed back as it was.
#include <gmock/gmock.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <thread>

#include "tests/diag/console_fixture.h"

namespace console_test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;
using LogKind = engine::LogKind;

TEST_F(ConsoleTest, OpensTitledWithItsGreetingAndTakesTheTerminal) {
    start();
    EXPECT_TRUE(Ambrel::ConsoleSwitch::ishowWindow);
    // Each screen() call drains the pty and feeds just the new bytes to the same model, so rows
    // drawn earlier stay readable in later calls.
    EXPECT_EQ(screen().title(), "Test command");
    EXPECT_THAT(screen().lines(), ElementsAre("Console Started"));
    EXPECT_EQ(screen().colourAt(0, 0), kWhite);
    EXPECT_TRUE(terminalIsRaw());
    EXPECT_TRUE(log.contains("Console Started"));
}

TEST_F(ConsoleTest, EachKindOfMessageHasItsColourAndNoStackTrace) {
    start();
    struct Case {
        LogKind kind;
        const char* text;
        int colour;
    } cases[] = {
        {LogKind::Plain, "plain", kWhite},         {LogKind::Warning, "warning", kYellow},
        {LogKind::Error, "error", kRed},           {LogKind::Assert, "assert", kWhite},
        {LogKind::Exception, "exception", kWhite},
    };
    // The third argument is the stack trace. Row 0 holds the greeting, so message i lands on row i
    // + 1, and a printed trace would push the count past 6.
    for (auto& c : cases) engine::messageLog::log(c.kind, c.text, "at somewhere()");
    auto& s = screen();
    ASSERT_EQ(s.lines().size(), 6u);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(cases[i].text);
        EXPECT_EQ(s.line(i + 1), cases[i].text);
        EXPECT_EQ(s.colourAt(i + 1, 0), cases[i].colour);
    }
}

// Each key is announced before it is handled, and only one is taken per frame.
TEST_F(ConsoleTest, OneKeyPerFrameEachAnnouncedFirst) {
    start();
    type("ab");
    // Both bytes are already readable here, because type() waits for them, so leaving "b" behind
    // is the console's doing and not a slow pty.
    frame();
    EXPECT_EQ(sw().input->inputString, "a");
    frame();
    EXPECT_EQ(sw().input->inputString, "ab");
    frame();  // nothing waiting: nothing said
    auto& s = screen();
    EXPECT_THAT(s.lines(), ElementsAre("Console Started", "in put update", "in put update", "ab"));
    EXPECT_EQ(s.colourAt(3, 0), kGreen);
    EXPECT_EQ(s.col(), 2);
}

TEST_F(ConsoleTest, AMessageWipesTheHalfTypedLineAndItComesBackBelow) {
    start();
    typeKeys("ab", 2);
    // The half-typed "ab" stands on row 3. The warning has to take that row over, and the input
    // line is drawn again on row 4 with the cursor behind it.
    engine::messageLog::warning("hello");
    auto& s = screen();
    EXPECT_THAT(s.lines(),
                ElementsAre("Console Started", "in put update", "in put update", "hello", "ab"));
    EXPECT_EQ(s.colourAt(3, 0), kYellow);
    EXPECT_EQ(s.colourAt(4, 0), kGreen);
    EXPECT_EQ(s.colourAt(4, 1), kGreen);
    EXPECT_EQ(s.row(), 4);
    EXPECT_EQ(s.col(), 2);
}

// `keys` counts key presses, not bytes: "\x1b[15~" is one key of five bytes, and a wide character
// is one key of three. An escape with nothing after it counts as a key of its own.
TEST_F(ConsoleTest, LineEditingKeys) {
    struct Case {
        const char* name;
        std::string bytes;
        int keys;
        std::string line;   // inputString afterwards
        std::string shown;  // the last row of the screen
    } cases[] = {
        {"backspace on an empty line", "\x7f", 1, "", "in put update"},
        {"backspace", "abc\x7f", 4, "ab", "ab"},
        {"backspace of the only character", "a\x08", 2, "", "in put update"},
        {"backspace of a wide character", "x\xe4\xb8\xad\x7f", 3, "x", "x"},
        {"escape", "ab\x1b", 3, "", "in put update"},
        {"arrow and function keys carry no character", "a\x1b[A\x1bOP\x1b[15~", 4, "a", "a"},
        {"a character of several bytes", "\xc3\xa9\xe4\xb8\xad", 2, "\xc3\xa9\xe4\xb8\xad",
         "\xc3\xa9\xe4\xb8\xad"},
        {"the zero character", std::string("a\0", 2), 2, "a", "a"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Run by hand so that each case gets a fresh pty, engine, log and screen. The calls still
        // pair up, since the framework's own SetUp precedes the first and its TearDown follows the
        // last.
        TearDown();
        SetUp();
        start();
        typeKeys(c.bytes, c.keys);
        EXPECT_EQ(sw().input->inputString, c.line);
        auto lines = screen().lines();
        EXPECT_EQ(lines.back(), c.shown);
        // The greeting, one announcement per key, and the input row if it holds text. "abc" plus
        // backspace gives 1 + 4 + 1 = 6 rows; "a" plus backspace leaves no input row, so 1 + 2 =
        // 3.
        EXPECT_EQ(lines.size(), std::size_t(c.keys + 1 + !c.line.empty()));
    }
}

TEST_F(ConsoleTest, ACharacterSplitAcrossReadsWaitsForItsLastByte) {
    start();
    type("\xe4\xb8");
    frame();
    // An incomplete character is not a key yet, so the frame must neither announce it nor block
    // waiting for the rest.
    EXPECT_FALSE(log.contains("in put update"));
    // type() measures from what is waiting at this moment, so it works whether the first two bytes
    // still sit in the pty or were already taken by the console.
    type("\xad");
    frame();
    EXPECT_EQ(sw().input->inputString, "\xe4\xb8\xad");
}

TEST_F(ConsoleTest, EnterEchoesTheLineAndHandsItOn) {
    start();
    std::vector<std::string> heard;
    sw().input->OnInputText.Subscribe([&](const std::string& l) { heard.push_back(l); });
    typeKeys("hi\r", 3);
    EXPECT_EQ(sw().input->inputString, "");
    EXPECT_THAT(heard, ElementsAre("hi"));
    auto& s = screen();
    EXPECT_EQ(s.lines().back(), "> hi");
    // lines() drops trailing empty rows, so its last entry is the echo even though the cursor
    // already stands at the start of the row below.
    EXPECT_EQ(s.colourAt(int(s.lines().size()) - 1, 0), kGreen);
    EXPECT_EQ(s.col(), 0);
}

TEST_F(ConsoleTest, ClearInAnyCaseClearsTheScreenBeforeTheEcho) {
    start();
    typeKeys("ClEaR\r", 6);
    auto& s = screen();
    EXPECT_EQ(s.clears(), 1);
    // The echo survives on the otherwise empty screen, which shows that the clearing came first;
    // the other order would have wiped it.
    EXPECT_THAT(s.lines(), ElementsAre("> ClEaR"));
    EXPECT_TRUE(Ambrel::ConsoleSwitch::ishowWindow);
    // The whole line has to match the command: "clears" begins with it but is plain input, so the
    // count stays at 1.
    typeKeys("clears\r", 7);
    EXPECT_EQ(screen().clears(), 1);
}

TEST_F(ConsoleTest, ExitClosesInTheSameFrameAndTabOpensANewConsole) {
    start();
    typeKeys("eXiT", 4);
    type("\r");
    frame();
    EXPECT_FALSE(Ambrel::ConsoleSwitch::ishowWindow);
    // The ConsoleSwitch itself lives on in the host. Closing drops its console and input objects,
    // and a later toggle creates new ones.
    EXPECT_FALSE(sw().console);
    EXPECT_FALSE(sw().input);
    EXPECT_TRUE(terminalAsTheUserHadIt());
    EXPECT_EQ(screen().lines().back(), "> eXiT");

    engine::messageLog::plain("while closed");
    // The terminal is cooked again, so type() returns without waiting and the kernel holds "z"
    // back until the next console switches to raw mode.
    typeKeys("z", 1);  // nobody reads the terminal now
    EXPECT_FALSE(screen().lines().back() == "while closed");

    frame(Key::Tab);
    EXPECT_TRUE(Ambrel::ConsoleSwitch::ishowWindow);
    ASSERT_TRUE(sw().console);
    // `opened` counts calls of the opener: one from start() and one from this Tab.
    EXPECT_EQ(opened, 2);
    EXPECT_TRUE(terminalIsRaw());
    // A new input line, which reads the key waiting on the terminal in the same frame.
    EXPECT_EQ(sw().input->inputString, "z");

    frame(Key::BackQuote);
    EXPECT_FALSE(sw().console);
    EXPECT_TRUE(terminalAsTheUserHadIt());
    frame(Key::BackQuote);
    EXPECT_TRUE(sw().console);
    EXPECT_EQ(opened, 3);
}

// The console takes nothing from the terminal beyond the key it reads.
TEST_F(ConsoleTest, KeysNotYetReadWaitForTheNextConsole) {
    start();
    type("ab");
    frame();
    // The toggle closes the console before "b" is read. The byte must stay in the terminal's own
    // queue; a console that had read ahead would take it along when it goes.
    frame(Key::Tab);
    EXPECT_FALSE(sw().console);
    frame(Key::Tab);
    // The new input line starts empty, so it holds "b" and not "ab".
    EXPECT_EQ(sw().input->inputString, "b");
}

TEST_F(ConsoleTest, SetIshowWindowClosesButNeverOpens) {
    start();
    // Before the console's first frame too.
    Ambrel::ConsoleSwitch::SetIshowWindow(false);
    // The setter changes the wish; the console is closed by the Update of the next frame.
    frame();
    EXPECT_FALSE(sw().console);
    Ambrel::ConsoleSwitch::SetIshowWindow(true);
    frame();
    frame();
    EXPECT_FALSE(sw().console);
    EXPECT_EQ(opened, 1);
    // Wanted already, so the toggle turns it off rather than on.
    frame(Key::Tab);
    EXPECT_FALSE(sw().console);
    frame(Key::Tab);
    EXPECT_TRUE(sw().console);
}

TEST_F(ConsoleTest, TheDriversCloseKeepsTheWishAndHandsTheTerminalBack) {
    start();
    typeKeys("ab", 2);
    host->sceneObject().destroy();
    frame();
    // Unlike "exit", this way of closing leaves the static flag set. It outlives the engine, so
    // TearDown resets it for the next test.
    EXPECT_TRUE(Ambrel::ConsoleSwitch::ishowWindow);
    EXPECT_TRUE(terminalAsTheUserHadIt());
    EXPECT_EQ(screen().col(), 0);  // the user's prompt does not start behind "ab"
    // The component behind `host` is gone by now, so the rest of the test must not go through
    // sw().
    engine::messageLog::plain("after");
    EXPECT_NE(screen().lines().back(), "after");
}

TEST_F(ConsoleTest, MessagesOfOtherThreadsAreNotShown) {
    start();
    // Joining first fixes the order of the two messages. The second one shows that the console was
    // still listening when the first was left out.
    std::thread([] { engine::messageLog::error("from the receive thread"); }).join();
    engine::messageLog::plain("from the main thread");
    EXPECT_THAT(screen().lines(), ElementsAre("Console Started", "from the main thread"));
    EXPECT_TRUE(log.contains("from the receive thread"));
}

TEST_F(ConsoleTest, LongAndWideMessagesWrapAndTheLineStillRedraws) {
    start();
    typeKeys("ab", 2);
    // Exactly as wide as the terminal: the cursor is then held on the last column instead of
    // moving to the next row.
    const std::string full(kWidth, '=');
    std::string wide;
    for (int i = 0; i < 21; ++i) wide += "\xe4\xb8\xad";  // 42 cells: the last one wraps
    engine::messageLog::plain(full);
    engine::messageLog::plain(wide);
    engine::messageLog::plain("tab\there, bell\x07 and \x1b[31m shown, not obeyed");
    auto lines = screen().lines();
    ASSERT_GE(lines.size(), 7u);
    EXPECT_EQ(lines[3], full);
    EXPECT_EQ(lines[4], "");  // the row after a full row, then the line break
    // Twenty characters of two cells fill the 40 columns, and at three bytes each they make 60
    // bytes. The 21st goes to the next row.
    EXPECT_EQ(lines[5], wide.substr(0, 60));
    EXPECT_EQ(lines[6], "\xe4\xb8\xad");
    // The tab is padded to column 8 and control characters appear in caret form. The row ends
    // after 40 cells, so the rest of the message continues below.
    EXPECT_EQ(lines[7], "tab     here, bell^G and ^[[31m shown, n");
    EXPECT_EQ(lines.back(), "ab");
    EXPECT_EQ(screen().colourAt(int(lines.size()) - 1, 0), kGreen);
}

TEST_F(ConsoleTest, NoTerminalMeansNoConsoleAndNothingSaid) {
    engine::setConsoleOpener([] { return engine::openTerminal("/nonexistent/tty"); });
    start();
    typeKeys("ab", 2);
    engine::messageLog::warning("unseen");
    EXPECT_TRUE(Ambrel::ConsoleSwitch::ishowWindow);
    // The console object exists even without a terminal, which is why the Tab below turns it off
    // instead of trying to open again.
    EXPECT_FALSE(sw().console->attached());
    // At most the terminal's own echo of the typing: nobody took the terminal.
    EXPECT_EQ(screen().title(), "");
    EXPECT_THAT(screen().lines(), Not(Contains("Console Started")));
    EXPECT_TRUE(terminalAsTheUserHadIt());
    EXPECT_FALSE(log.contains("redirect"));
    EXPECT_FALSE(log.contains("in put update"));
    frame(Key::Tab);
    EXPECT_FALSE(sw().console);
}

// A terminal that cannot take standard output: the console opens without it.
class NoRedirect : public engine::ConsoleBackend {
  public:
    // Wraps a real terminal and forwards the drawing and key calls to it, so the failing redirect
    // is what sets it apart.
    explicit NoRedirect(std::unique_ptr<engine::ConsoleBackend> t) : t_(std::move(t)) {}
    void redirectOutput() override { throw std::runtime_error("no handle"); }
    // Restoring is allowed only after a redirect that succeeded, so a call here fails the test.
    void restoreOutput() override { ADD_FAILURE() << "nothing was redirected"; }
    bool showsStandardError() const override { return false; }
    void setTitle(std::string_view s) override { t_->setTitle(s); }
    void write(std::string_view s) override { t_->write(s); }
    int cursorLeft() const override { return t_->cursorLeft(); }
    void setCursorLeft(int c) override { t_->setCursorLeft(c); }
    void cursorUp() override { t_->cursorUp(); }
    int bufferWidth() const override { return t_->bufferWidth(); }
    void setForeground(int c) override { t_->setForeground(c); }
    void clear() override { t_->clear(); }
    bool keyAvailable() override { return t_->keyAvailable(); }
    engine::ConsoleKey readKey() override { return t_->readKey(); }

  private:
    std::unique_ptr<engine::ConsoleBackend> t_;
};

TEST_F(ConsoleTest, AFailedRedirectIsSaidAndTheConsoleStaysOpen) {
    engine::setConsoleOpener([this]() -> std::unique_ptr<engine::ConsoleBackend> {
        return std::make_unique<NoRedirect>(engine::openTerminal(device, {false}));
    });
    start();
    EXPECT_TRUE(log.contains("Couldn't redirect output:no handle"));
    // The failure is found in the log but not on the screen, where the greeting is the single row.
    EXPECT_THAT(screen().lines(), ElementsAre("Console Started"));
    typeKeys("x\r", 2);
    EXPECT_EQ(screen().lines().back(), "> x");
}

TEST_F(ConsoleTest, StandardOutputGoesToTheConsoleWhileItIsOpen) {
    struct stat before {
    }, after{};
    ASSERT_EQ(fstat(STDOUT_FILENO, &before), 0);
    engine::setConsoleOpener([this] { return engine::openTerminal(device); });
    start();
    std::fputs("through stdout\n", stdout);
    // Flushed while the console is open; otherwise the text could stay in the stdio buffer and
    // come out on the restored output.
    std::fflush(stdout);
    EXPECT_EQ(screen().lines().back(), "through stdout");
    host->sceneObject().destroy();
    frame();
    ASSERT_EQ(fstat(STDOUT_FILENO, &after), 0);
    // The descriptor number is the same throughout, so device and inode are compared to tell that
    // it refers to the original file again.
    EXPECT_EQ(before.st_dev, after.st_dev);
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_EQ(before.st_rdev, after.st_rdev);
}

// However the process ends with the console open, the terminal gets its modes back.
TEST_F(ConsoleTest, TheTerminalComesBackAtExitAndOnFatalSignals) {
    struct Case {
        const char* name;
        int signal;  // 0: normal exit
    } cases[] = {{"exit", 0},        {"SIGINT", SIGINT},   {"SIGTERM", SIGTERM},
                 {"SIGHUP", SIGHUP}, {"SIGQUIT", SIGQUIT}, {"SIGABRT", SIGABRT}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(terminalAsTheUserHadIt());
        // The child inherits the whole fixture and must end inside its branch; returning would run
        // the remaining cases and tests a second time.
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            rlimit none{0, 0};
            // SIGQUIT and SIGABRT dump core by default; the zero limit keeps such files from being
            // written.
            setrlimit(RLIMIT_CORE, &none);
            auto t = engine::openTerminal(device, {false});
            // _exit skips the exit handlers, and status 3 keeps a failed opening apart from the
            // expected 0.
            if (!t || !terminalIsRaw()) _exit(3);
            t->setForeground(10);
            // If the signal were swallowed, the child would go on to exit with 0 and the
            // WIFSIGNALED check would fail. Restoring the terminal must not replace dying by the
            // signal.
            if (c.signal) raise(c.signal);
            std::exit(0);  // without closing the console
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        if (c.signal) {
            ASSERT_TRUE(WIFSIGNALED(status));
            EXPECT_EQ(WTERMSIG(status), c.signal);
        } else {
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_EQ(WEXITSTATUS(status), 0);
        }
        EXPECT_TRUE(terminalAsTheUserHadIt());
        // Draining every round also removes its bytes, so a colour reset from one case cannot
        // satisfy the check of the next.
        std::string out = drain();
        EXPECT_NE(out.find("\x1b[0m"), std::string::npos) << "colours put back";
    }
}

}  // namespace
}  // namespace console_test
