#pragma once
// The console on a terminal: raw, non-blocking keys, ANSI colours, the cursor column kept here.
// The terminal's modes are put back when the console closes, at normal exit and on the fatal
// signals, so the user's terminal is never left in raw mode.
#include <memory>
#include <string>

#include "engine/platform/console.h"

namespace engine {

struct TerminalOptions {
    // Point the process's standard output (fd 1) at the terminal while the console is open.
    bool takeStandardOutput = true;
};

// The terminal at `device` (a tty or a pseudo-terminal's slave); nullptr when it cannot be
// opened or is no terminal.
std::unique_ptr<ConsoleBackend> openTerminal(const std::string& device,
                                             TerminalOptions options = {});

// The process's controlling terminal, when the process runs in its foreground: a background
// job that switched the terminal to raw mode would be stopped by the terminal.
std::unique_ptr<ConsoleBackend> openControllingTerminal();

}  // namespace engine
