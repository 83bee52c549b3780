#include "engine/platform/terminal_guard.h"

#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <mutex>

namespace engine {
namespace {

// Slots are read from signal handlers, so they are plain memory published through an atomic
// fd: a handler sees either a whole slot or none.
struct Slot {
    std::atomic<int> fd{-1};
    termios original{};
};
std::array<Slot, 4> gSlots;

constexpr std::array kSignals{SIGHUP,  SIGINT, SIGQUIT, SIGTERM, SIGABRT,
                              SIGSEGV, SIGBUS, SIGFPE,  SIGILL};
std::array<struct sigaction, kSignals.size()> gPrevious{};

// Colours back to the terminal's own; only async-signal-safe calls.
void restoreAll() {
    static constexpr char kReset[] = "\x1b[0m";
    for (auto& s : gSlots) {
        int fd = s.fd.exchange(-1);
        if (fd < 0) continue;
        tcsetattr(fd, TCSANOW, &s.original);
        ssize_t ignored = ::write(fd, kReset, sizeof kReset - 1);
        (void)ignored;
    }
}

void onFatalSignal(int sig) {
    restoreAll();
    for (std::size_t i = 0; i < kSignals.size(); ++i)
        if (kSignals[i] == sig) sigaction(sig, &gPrevious[i], nullptr);
    raise(sig);
}

void installOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        std::atexit(restoreAll);
        for (std::size_t i = 0; i < kSignals.size(); ++i) {
            struct sigaction current {};
            if (sigaction(kSignals[i], nullptr, &current) != 0) continue;
            // Ignored or handled by someone else: their choice stands.
            if ((current.sa_flags & SA_SIGINFO) || current.sa_handler != SIG_DFL) continue;
            struct sigaction mine {};
            mine.sa_handler = onFatalSignal;
            sigemptyset(&mine.sa_mask);
            mine.sa_flags = SA_RESETHAND | SA_NODEFER;
            gPrevious[i] = current;
            sigaction(kSignals[i], &mine, nullptr);
        }
    });
}

}  // namespace

void guardTerminal(int fd, const termios& original) {
    installOnce();
    for (auto& s : gSlots) {
        int expected = -1;
        if (s.fd.load() != -1) continue;
        s.original = original;
        if (s.fd.compare_exchange_strong(expected, fd)) return;
    }
}

void releaseTerminal(int fd) {
    for (auto& s : gSlots) {
        int expected = fd;
        if (s.fd.compare_exchange_strong(expected, -1)) tcsetattr(fd, TCSANOW, &s.original);
    }
}

}  // namespace engine
