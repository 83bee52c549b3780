/*
 * Chooses the console that the engine draws on: an installed opener is asked first, otherwise the
 * build's own platform supplies one. The opener's answer is final, so a null result from it is
 * passed on without trying the platform.
 */
#include "engine/platform/console.h"

#ifdef _WIN32
#include "engine/platform/console_windows.h"
#else
#include "engine/platform/console_terminal.h"
#endif

namespace engine {
namespace {

class NoConsole final : public ConsoleBackend {
  public:
    void redirectOutput() override {}
    void restoreOutput() override {}
    bool showsStandardError() const override { return false; }
    void setTitle(std::string_view) override {}
    void write(std::string_view) override {}
    int cursorLeft() const override { return 0; }
    void setCursorLeft(int) override {}
    void cursorUp() override {}
    // Zero columns: a caller that divides by the width has to allow for this.
    int bufferWidth() const override { return 0; }
    void setForeground(int) override {}
    void clear() override {}
    bool keyAvailable() override { return false; }
    ConsoleKey readKey() override { return {}; }
};

// Built on first use, so an opener can be installed even while other files' globals are being
// initialised.
ConsoleOpener& opener() {
    static ConsoleOpener o;
    return o;
}

}  // namespace

std::unique_ptr<ConsoleBackend> attachConsole() {
    if (opener()) return opener()();
#ifdef _WIN32
    return attachWindowsConsole();
#else
    return openControllingTerminal();
#endif
}

void setConsoleOpener(ConsoleOpener o) {
    opener() = std::move(o);
}

std::unique_ptr<ConsoleBackend> noConsole() {
    return std::make_unique<NoConsole>();
}

}  // namespace engine
