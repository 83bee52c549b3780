#pragma once
// A real pseudo-terminal for the debug console, a small model of the screen a terminal would
// show for what the console wrote, and an engine on a stepped clock whose frames drive the
// console the way the boot driver does.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/engine.h"
#include "engine/platform/console_terminal.h"
#include "src/diag/console_keys.h"
#include "src/diag/console_switch.h"
#include "tests/support/log_capture.h"

namespace console_test {

// What a terminal of `width` columns shows: rows never scroll away, each cell keeps its
// character and the colour it was written in. Understands what the console sends.
class Screen {
  public:
    struct Cell {
        std::string ch = " ";
        int colour = 0;
    };

    explicit Screen(int width) : width_(width) {}

    void feed(const std::string& bytes) {
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            unsigned char c = bytes[i];
            if (c == 0x1B) {
                i = escape(bytes, i);
            } else if (c == '\r') {
                col_ = 0;
                wrap_ = false;
            } else if (c == '\n') {
                ++row_;
                wrap_ = false;
            } else if (c == '\b') {
                if (col_ > 0) --col_;
                wrap_ = false;
            } else if (c >= 0x20) {
                std::size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
                print(bytes.substr(i, len), len == 3 && c >= 0xE3 ? 2 : 1);
                i += len - 1;
            }
        }
    }

    std::string line(int r) const {
        std::string s;
        if (r < int(rows_.size()))
            for (auto& cell : rows_[r]) s += cell.ch;
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        for (int r = 0; r < int(rows_.size()); ++r) out.push_back(line(r));
        while (!out.empty() && out.back().empty()) out.pop_back();
        return out;
    }
    int colourAt(int r, int c) const { return rows_.at(r).at(c).colour; }
    int row() const { return row_; }
    int col() const { return col_; }
    const std::string& title() const { return title_; }
    int clears() const { return clears_; }

  private:
    void print(const std::string& ch, int cells) {
        if (wrap_ || col_ + cells > width_) {
            col_ = 0;
            ++row_;
        }
        wrap_ = false;
        auto& r = rowAt(row_);
        r[col_] = {ch, colour_};
        if (cells == 2 && col_ + 1 < width_) r[col_ + 1] = {"", colour_};
        col_ += cells;
        // A terminal holds the cursor on the last column until the next character.
        if (col_ >= width_) {
            col_ = width_ - 1;
            wrap_ = true;
        }
    }

    std::vector<Cell>& rowAt(int r) {
        while (int(rows_.size()) <= r) rows_.emplace_back(width_);
        return rows_[r];
    }

    std::size_t escape(const std::string& b, std::size_t i) {
        if (i + 1 >= b.size()) return i;
        if (b[i + 1] == ']') {  // OSC ... BEL
            std::size_t end = b.find('\x07', i);
            std::string body = b.substr(i + 2, end - i - 2);
            if (body.rfind("0;", 0) == 0) title_ = body.substr(2);
            return end;
        }
        std::size_t j = i + 2;
        while (j < b.size() && !(b[j] >= 0x40 && b[j] <= 0x7E)) ++j;
        std::string params = b.substr(i + 2, j - i - 2);
        int n = params.empty() ? 1 : std::atoi(params.c_str());
        wrap_ = false;
        switch (b[j]) {
            case 'm':
                colour_ = params.empty() ? 0 : std::atoi(params.c_str());
                break;
            case 'G':
                col_ = n - 1;
                break;
            case 'A':
                row_ = std::max(0, row_ - n);
                break;
            case 'H':
                row_ = col_ = 0;
                break;
            case 'J':
                rows_.clear();
                ++clears_;
                break;
            default:
                break;  // title push and pop
        }
        return j;
    }

    int width_;
    std::vector<std::vector<Cell>> rows_;
    int row_ = 0, col_ = 0, colour_ = 0, clears_ = 0;
    bool wrap_ = false;
    std::string title_;
};

// Drives a ConsoleSwitch from the frames of an engine, as the boot driver does.
class ConsoleHost : public engine::Component {
  public:
    std::unique_ptr<Ambrel::ConsoleSwitch> console;

  protected:
    void awake() override {
        console = std::make_unique<Ambrel::ConsoleSwitch>();
        console->Start();
    }
    void update() override { console->Update(); }
    void onDestroy() override { console->CloseConsoleWindow(); }
};

enum class Key { None, Tab, BackQuote };

class ConsoleTest : public ::testing::Test {
  protected:
    static constexpr int kWidth = 40;

    void SetUp() override {
        winsize ws{};
        ws.ws_col = kWidth;
        ws.ws_row = 24;
        char name[128];
        ASSERT_EQ(openpty(&master, &slave, name, nullptr, &ws), 0);
        device = name;
        screen_ = Screen(kWidth);
        log.clear();
        tcgetattr(slave, &userModes);
        engine::messageLog::setMainThread();
        engine::setConsoleOpener([this]() -> std::unique_ptr<engine::ConsoleBackend> {
            ++opened;
            return engine::openTerminal(device, {.takeStandardOutput = false});
        });
        Ambrel::SetGameKeyboard([this](Ambrel::ConsoleToggleKey k) {
            return (k == Ambrel::ConsoleToggleKey::Tab && pressed == Key::Tab) ||
                   (k == Ambrel::ConsoleToggleKey::BackQuote && pressed == Key::BackQuote);
        });
        Ambrel::ConsoleSwitch::SetIshowWindow(false);
        eng = std::make_unique<engine::Engine>(&clock);
    }

    void TearDown() override {
        eng.reset();
        engine::setConsoleOpener({});
        Ambrel::SetGameKeyboard({});
        Ambrel::ConsoleSwitch::SetIshowWindow(false);
        ::close(master);
        ::close(slave);
    }

    // The boot driver's object: the console starts inside this call.
    void start() { host = &eng->createObject("Driver").addComponent<ConsoleHost>(); }
    Ambrel::ConsoleSwitch& sw() { return *host->console; }

    // One frame; `key` goes down in the game window during it.
    void frame(Key key = Key::None) {
        pressed = key;
        eng->step(0.02);
        pressed = Key::None;
    }
    // Typing on the terminal; the console takes one key per frame.
    // The pty hands bytes over asynchronously: wait until the terminal has them to read.
    void type(const std::string& bytes) {
        int before = waiting();
        ASSERT_EQ(::write(master, bytes.data(), bytes.size()), ssize_t(bytes.size()));
        if (!terminalIsRaw()) return;  // a cooked terminal holds them back until a line break
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (waiting() < before + int(bytes.size()))
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the pty lost typed bytes";
    }
    int waiting() const {
        int n = 0;
        ::ioctl(slave, FIONREAD, &n);
        return n;
    }
    void typeKeys(const std::string& bytes, int keys) {
        type(bytes);
        for (int i = 0; i < keys; ++i) frame();
    }

    // Everything the console has written so far, fed to the screen.
    Screen& screen() {
        screen_.feed(drain());
        return screen_;
    }
    // What reached the pty's other side up to now: a marker written behind it tells when it
    // has all arrived.
    std::string drain() {
        static const std::string kMarker = "\x1b]99;drained\x07";
        EXPECT_EQ(::write(slave, kMarker.data(), kMarker.size()), ssize_t(kMarker.size()));
        std::string out;
        char buf[4096];
        while (out.find(kMarker) == std::string::npos) {
            pollfd p{master, POLLIN, 0};
            if (::poll(&p, 1, 10000) <= 0) {
                ADD_FAILURE() << "the pty holds back the console's output";
                break;
            }
            ssize_t n = ::read(master, buf, sizeof buf);
            if (n <= 0) break;
            out.append(buf, std::size_t(n));
        }
        if (auto at = out.find(kMarker); at != std::string::npos) out.erase(at, kMarker.size());
        return out;
    }

    bool terminalIsRaw() {
        termios t{};
        tcgetattr(slave, &t);
        return !(t.c_lflag & ICANON) && !(t.c_lflag & ECHO);
    }
    bool terminalAsTheUserHadIt() {
        termios t{};
        tcgetattr(slave, &t);
        return t.c_lflag == userModes.c_lflag && t.c_iflag == userModes.c_iflag &&
               t.c_cc[VMIN] == userModes.c_cc[VMIN] && t.c_cc[VTIME] == userModes.c_cc[VTIME];
    }

    testing_support::LogCapture log;
    engine::ManualClock clock;
    std::unique_ptr<engine::Engine> eng;
    ConsoleHost* host = nullptr;
    int master = -1, slave = -1;
    std::string device;
    termios userModes{};
    int opened = 0;
    Key pressed = Key::None;
    Screen screen_{kWidth};
};

// ANSI foreground codes of the console's palette colours.
inline constexpr int kGreen = 92, kRed = 91, kYellow = 93, kWhite = 97;

}  // namespace console_test
