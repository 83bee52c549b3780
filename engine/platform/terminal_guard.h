#pragma once
// Keeps the modes of terminals that a console switched to raw mode, so that they are put back
// however the process ends: normal exit, or one of the signals that end it.
#include <termios.h>

namespace engine {

// Remembers `original` for `fd` until releaseTerminal(fd). Installs the exit hook and the
// signal handlers on first use; a signal whose handling someone else already set is left alone.
void guardTerminal(int fd, const termios& original);
// Puts `fd`'s original modes back and forgets them.
void releaseTerminal(int fd);

}  // namespace engine
