#pragma once
// The text console the desktop debug console draws on: the operations a Windows console offers
// (text, colour, cursor column, buffer width, clearing, one key at a time), behind one interface
// so the same console code runs on a Windows console and on a terminal.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

struct ConsoleKey {
    enum class Kind { Enter, Backspace, Escape, Other };
    Kind kind = Kind::Other;
    // The key's character as UTF-8; empty for keys that carry none (arrows, function keys).
    std::string text;
};

class ConsoleBackend {
  public:
    virtual ~ConsoleBackend() = default;

    // Makes the process's standard output write into this console until restoreOutput();
    // throws std::runtime_error with the reason when that cannot be done.
    virtual void redirectOutput() = 0;
    virtual void restoreOutput() = 0;
    // True when the engine's stderr copy of each message would land on this console too,
    // where it would interleave with the console's own lines.
    virtual bool showsStandardError() const = 0;

    virtual void setTitle(std::string_view title) = 0;
    // UTF-8 text; "\n" ends the line. Control characters are shown, never obeyed. Writing does
    // not fail: a console that went away swallows the text.
    virtual void write(std::string_view text) = 0;
    virtual int cursorLeft() const = 0;
    virtual void setCursorLeft(int column) = 0;
    virtual void cursorUp() = 0;
    virtual int bufferWidth() const = 0;
    // An index of the 16-colour Windows palette (bit 0 blue, 1 green, 2 red, 3 bright).
    virtual void setForeground(int colour) = 0;
    virtual void clear() = 0;
    // Never waits.
    virtual bool keyAvailable() = 0;
    // The next key, echoed to the console as a console's line editing shows it. Call only
    // after keyAvailable().
    virtual ConsoleKey readKey() = 0;
};

// Attaches to the console of the parent process (on a desktop: the terminal the program was
// started from) or makes a new one; nullptr when there is none to attach to. Closing the
// returned object detaches and puts the console back as it was.
std::unique_ptr<ConsoleBackend> attachConsole();

// Where attachConsole() gets its console from; an empty function restores the platform's own.
// Lets a program or a test hand the console a terminal of its choice.
using ConsoleOpener = std::function<std::unique_ptr<ConsoleBackend>()>;
void setConsoleOpener(ConsoleOpener opener);

// A console that shows nothing and never has a key: what the console code acts on when no
// console could be attached.
std::unique_ptr<ConsoleBackend> noConsole();

}  // namespace engine
