// End to end: the player as the Windows desktop application, started from a shell inside a
// terminal multiplexer, its console driven by keys sent to the terminal; afterwards the shell's
// terminal works as before.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

std::string run(const std::string& command) {
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buf[4096];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
        ::pclose(p);
    }
    return out;
}

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

class TmuxTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (run("command -v tmux").empty()) GTEST_SKIP() << "tmux is not installed";
        char tmpl[] = "/tmp/ambrel_console_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir = tmpl;
        // A copy: the Windows application writes its logs beside its package.
        fs::copy(AMBREL_SOURCE_DIR "/game", dir / "game", fs::copy_options::recursive);
        tmux("new-session -d -x 100 -y 40 \"env PS1='sh> ' bash --norc --noprofile\"");
        ASSERT_TRUE(waitForText("sh>"));
    }
    void TearDown() override {
        if (dir.empty()) return;
        tmux("kill-server");
        fs::remove_all(dir);
    }

    std::string tmux(const std::string& args) {
        return run("env -u TMUX tmux -S '" + (dir / "sock").string() + "' " + args + " 2>&1");
    }
    void keys(const std::string& args) { tmux("send-keys " + args); }
    // The whole pane with its history, wrapped rows joined.
    std::string pane() { return tmux("capture-pane -p -J -S -"); }
    std::string title() { return tmux("display -p '#{pane_title}'"); }

    // Waits for the programs in the pane; what the test checks does not depend on how long.
    bool waitFor(const std::function<bool(const std::string&)>& ok) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            if (ok(pane())) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ADD_FAILURE() << "gave up waiting; the pane shows:\n" << pane();
        return false;
    }
    bool waitForText(const std::string& text, std::size_t times = 1) {
        return waitFor([&](const std::string& s) { return count(s, text) >= times; });
    }

    // The console is open and the game script runs (it asks the SDK bridge something at its
    // start, and the bridge's answer comes back through callToLumo).
    void waitUntilStarted() {
        ASSERT_TRUE(waitForText("Console Started"));
        ASSERT_TRUE(waitForText("callToLumo:"));
    }

    void typeLine(const std::string& text) {
        keys("-l '" + text + "'");
        keys("Enter");
        ASSERT_TRUE(waitForText("> " + text));
    }

    // The shell is back, its terminal cooked and echoing.
    void expectUsableTerminal() {
        keys(
            "-l 'stty -a | tr \" \" \"\\n\" | grep -xE -- \"-?(icanon|echo)\"; echo "
            "done-$((6*7))'");
        keys("Enter");
        ASSERT_TRUE(waitForText("done-42"));
        std::string s = pane();
        EXPECT_NE(s.find("\nicanon\n"), std::string::npos) << s;
        EXPECT_NE(s.find("\necho\n"), std::string::npos) << s;
    }

    fs::path dir;
};

TEST_F(TmuxTest, ThePlayerAsTheWindowsApplicationTakesALineAndExit) {
    keys("-l '" AMBREL_PLAYER " --platform windows --data-dir " + (dir / "data").string() + " " +
         (dir / "game").string() + "'");
    keys("Enter");
    waitUntilStarted();
    EXPECT_EQ(title(), "Test command\n");
    typeLine("hello there");
    EXPECT_GE(count(pane(), "in put update"), std::string("hello there").size() + 1);
    typeLine("exit");
    // Closed: the terminal is cooked again while the player goes on.
    keys("-l 'typed after exit'");
    ASSERT_TRUE(waitForText("typed after exit"));  // the terminal's own echo
    keys("C-c");
    ASSERT_TRUE(waitForText("sh>", 2));
    expectUsableTerminal();
}

TEST_F(TmuxTest, TheGameWindowsTabReopensAndAnInterruptStillHandsTheTerminalBack) {
    const fs::path keyFile = dir / "key";
    keys("-l '" CONSOLE_PLAYER " " + (dir / "game").string() + " " + (dir / "data").string() + " " +
         keyFile.string() + "'");
    keys("Enter");
    waitUntilStarted();
    typeLine("exit");
    std::ofstream(keyFile) << "tab\n";
    ASSERT_TRUE(waitFor([&](const std::string&) { return !fs::exists(keyFile); }));
    typeLine("again");
    // Interrupted with the console open.
    keys("C-c");
    expectUsableTerminal();
}

TEST_F(TmuxTest, LoggedControlCharactersNeitherRetitleNorClearTheTerminal) {
    // A game that logs what a hostile server could put in a chat line, on the default road.
    const fs::path game = dir / "hostile";
    fs::copy(AMBREL_SOURCE_DIR "/tests/devtools/fixtures/broken", game,
             fs::copy_options::recursive);
    std::ofstream(game / "assets/gamelua/Game.lua")
        << "function Start() Ambrel.Util.Log('chat: \\27]0;retitled\\7 x \\27[2J cleared') end\n"
           "function cshapeCallLua() end\n";
    const std::string before = title();
    keys("-l '" AMBREL_PLAYER
         " --renderer null --fixed-dt 0.05 --frames 40 "
         "--data-dir " +
         (dir / "data").string() + " " + game.string() + "; echo ended-$((6*7))'");
    keys("Enter");
    ASSERT_TRUE(waitForText("ended-42"));
    std::string s = pane();
    EXPECT_NE(s.find("chat: ^[]0;retitled^G x ^[[2J cleared"), std::string::npos) << s;
    EXPECT_EQ(title(), before);
}

}  // namespace
