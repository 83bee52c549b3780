#include "engine/platform/console_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>

#include "engine/platform/console_text.h"
#include "engine/platform/terminal_guard.h"

namespace engine {
namespace {

constexpr int kTabStop = 8;

std::string systemError(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

// A key, and how many bytes of the input it took; nullopt while the bytes so far may still
// be the start of a longer key.
struct Decoded {
    ConsoleKey key;
    std::size_t length;
};

std::optional<Decoded> decodeKey(std::string_view in) {
    using Kind = ConsoleKey::Kind;
    if (in.empty()) return std::nullopt;
    const unsigned char c = static_cast<unsigned char>(in[0]);
    if (c == '\r' || c == '\n') return Decoded{{Kind::Enter, {}}, 1};
    if (c == 0x7F || c == 0x08) return Decoded{{Kind::Backspace, {}}, 1};
    if (c == 0x1B) {
        // A lone escape is the Escape key; escape with '[' or 'O' begins the sequence of a key
        // without a character (arrows, function keys), which is skipped whole.
        if (in.size() == 1 || (in[1] != '[' && in[1] != 'O')) return Decoded{{Kind::Escape, {}}, 1};
        if (in[1] == 'O') {
            if (in.size() < 3) return std::nullopt;
            return Decoded{{Kind::Other, {}}, 3};
        }
        for (std::size_t i = 2; i < in.size(); ++i) {
            const unsigned char b = static_cast<unsigned char>(in[i]);
            if (b >= 0x40 && b <= 0x7E) return Decoded{{Kind::Other, {}}, i + 1};
            if (b < 0x20 || b > 0x3F) return Decoded{{Kind::Other, {}}, i};  // malformed
        }
        return std::nullopt;
    }
    if (c == 0) return Decoded{{Kind::Other, {}}, 1};
    auto cp = consoleText::decodeUtf8(in, 0);
    if (!cp.complete) return std::nullopt;
    return Decoded{{Kind::Other, std::string(in.substr(0, cp.length))}, cp.length};
}

class TerminalConsole final : public ConsoleBackend {
  public:
    TerminalConsole(int fd, const termios& original, TerminalOptions options)
        : fd_(fd), original_(original), options_(options) {
        termios raw = original;
        // Keys one by one, unechoed, as typed; Ctrl-C and its kin still reach the process.
        raw.c_lflag &= ~tcflag_t(ICANON | ECHO | IEXTEN);
        raw.c_iflag &= ~tcflag_t(ICRNL | INLCR | IGNCR | IXON);
        raw.c_cc[VMIN] = 0;
        raw.c_cc[VTIME] = 0;
        guardTerminal(fd_, original_);
        tcsetattr(fd_, TCSANOW, &raw);
        emit("\x1b[22;0t");  // keep the user's title to put back
    }

    ~TerminalConsole() override {
        restoreOutput();
        // Whoever writes next, the user's shell or another console, starts on a fresh row.
        if (column_ != 0) emit("\r\n");
        emit("\x1b[0m\x1b[23;0t");
        releaseTerminal(fd_);
        ::close(fd_);
    }

    void redirectOutput() override {
        if (!options_.takeStandardOutput || redirected_) return;
        std::fflush(stdout);
        savedOutput_ = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
        if (savedOutput_ < 0 && errno != EBADF)
            throw std::runtime_error(systemError("keeping standard output"));
        if (::dup2(fd_, STDOUT_FILENO) < 0) {
            std::string why = systemError("pointing standard output at the terminal");
            if (savedOutput_ >= 0) ::close(savedOutput_);
            savedOutput_ = -1;
            throw std::runtime_error(why);
        }
        redirected_ = true;
    }

    void restoreOutput() override {
        if (!redirected_) return;
        std::fflush(stdout);
        if (savedOutput_ >= 0) {
            ::dup2(savedOutput_, STDOUT_FILENO);
            ::close(savedOutput_);
        } else {
            ::close(STDOUT_FILENO);  // there was none before
        }
        savedOutput_ = -1;
        redirected_ = false;
    }

    bool showsStandardError() const override {
        struct stat mine {
        }, err{};
        if (::fstat(fd_, &mine) != 0 || ::fstat(STDERR_FILENO, &err) != 0) return false;
        return S_ISCHR(err.st_mode) && err.st_rdev == mine.st_rdev;
    }

    void setTitle(std::string_view title) override {
        std::string clean;
        for (char c : title)
            if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) clean += c;
        emit("\x1b]0;" + clean + "\x07");
    }

    void write(std::string_view text) override {
        std::string out;
        const int width = bufferWidth();
        auto put = [&](std::string_view bytes, int cells) {
            if (column_ + cells > width) newLine(out);
            out += bytes;
            column_ += cells;
            // Like a Windows console, a full row moves the cursor to the next one at once;
            // a terminal would wait for the next character.
            if (column_ >= width) newLine(out);
        };
        for (std::size_t pos = 0; pos < text.size();) {
            auto cp = consoleText::decodeUtf8(text, pos);
            std::string_view bytes = text.substr(pos, cp.length);
            pos += cp.length;
            if (cp.value == '\n') {
                newLine(out);
            } else if (cp.value == '\r') {
                out += '\r';
                column_ = 0;
            } else if (cp.value == '\t') {
                int spaces = kTabStop - column_ % kTabStop;
                for (int i = 0; i < spaces && column_ < width; ++i) put(" ", 1);
            } else if (consoleText::isShownControl(cp.value)) {
                char caret[3] = {'^', char(cp.value < 0x20 ? cp.value + '@' : '?'), 0};
                put(caret, 2);
            } else if (cp.value == 0xFFFD && bytes != "\xEF\xBF\xBD") {
                put("\xEF\xBF\xBD", 1);
            } else {
                put(bytes, consoleText::cellWidth(cp.value));
            }
        }
        emit(out);
    }

    int cursorLeft() const override { return column_; }

    void setCursorLeft(int column) override {
        column_ = std::max(0, std::min(column, bufferWidth() - 1));
        emit(column_ == 0 ? std::string("\r") : "\x1b[" + std::to_string(column_ + 1) + "G");
    }

    void cursorUp() override { emit("\x1b[A"); }

    int bufferWidth() const override {
        winsize ws{};
        if (::ioctl(fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) return ws.ws_col;
        return 80;
    }

    void setForeground(int colour) override {
        emit("\x1b[" + std::to_string(consoleText::ansiForeground(colour)) + "m");
    }

    void clear() override {
        emit("\x1b[H\x1b[2J");
        column_ = 0;
    }

    bool keyAvailable() override {
        fill();
        return decodeKey(pending_).has_value();
    }

    ConsoleKey readKey() override {
        fill();
        auto d = decodeKey(pending_);
        if (!d) return {};
        pending_.erase(0, d->length);
        echo(d->key);
        return d->key;
    }

  private:
    void newLine(std::string& out) {
        out += "\r\n";
        column_ = 0;
    }

    void echo(const ConsoleKey& key) {
        switch (key.kind) {
            case ConsoleKey::Kind::Enter:
                write("\r");
                break;
            case ConsoleKey::Kind::Backspace:
                // The erasing backspace of a terminal's line editing.
                if (column_ > 0) {
                    --column_;
                    emit("\b \b");
                }
                break;
            case ConsoleKey::Kind::Escape:
                break;
            case ConsoleKey::Kind::Other:
                write(key.text);
                break;
        }
    }

    // Takes no more from the terminal than the next key: what lies behind it stays there for
    // whoever reads the terminal next, such as the console that opens after this one.
    void fill() {
        for (;;) {
            const bool more = readable();
            // A lone escape is only the Escape key when nothing follows it yet.
            if (decodeKey(pending_) && !(pending_ == "\x1b" && more)) return;
            if (!more) return;
            char c;
            if (::read(fd_, &c, 1) != 1) return;
            pending_ += c;
        }
    }

    bool readable() const {
        pollfd p{fd_, POLLIN, 0};
        return ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN);
    }

    void emit(std::string_view bytes) {
        while (!bytes.empty()) {
            ssize_t n = ::write(fd_, bytes.data(), bytes.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return;  // the terminal went away: nothing left to show it on
            bytes.remove_prefix(std::size_t(n));
        }
    }

    int fd_;
    termios original_;
    TerminalOptions options_;
    int column_ = 0;
    std::string pending_;
    int savedOutput_ = -1;
    bool redirected_ = false;
};

}  // namespace

std::unique_ptr<ConsoleBackend> openTerminal(const std::string& device, TerminalOptions options) {
    int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    termios original{};
    if (!::isatty(fd) || ::tcgetattr(fd, &original) != 0) {
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<TerminalConsole>(fd, original, options);
}

std::unique_ptr<ConsoleBackend> openControllingTerminal() {
    int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    const bool foreground = ::tcgetpgrp(fd) == ::getpgrp();
    ::close(fd);
    if (!foreground) return nullptr;
    // By its own name when a standard stream shows it, so that it can be told apart from
    // other terminals; "/dev/tty" names whichever terminal controls the caller.
    for (int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (!::isatty(stream) || ::tcgetsid(stream) != ::getsid(0)) continue;
        if (const char* name = ::ttyname(stream)) return openTerminal(name);
    }
    return openTerminal("/dev/tty");
}

}  // namespace engine
