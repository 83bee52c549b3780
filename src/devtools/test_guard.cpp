/*
 * Ties a run to process-wide state: signal handlers that are put back when the guard goes, and one
 * atexit hook that stays registered. gOnExit tells the hook whether a guard stands; gSignal only
 * holds the signal's number, so the run has to ask for it through pendingSignal().
 */
#include "src/devtools/test_guard.h"

#include <csignal>
#include <cstdlib>
#include <utility>

namespace Ambrel::devtools {
namespace {

volatile std::sig_atomic_t gSignal = 0;
std::function<void()>* gOnExit = nullptr;

extern "C" void noteSignal(int sig) {
    if (gSignal) std::_Exit(1);  // asked twice: the run is stuck where the report cannot come
    gSignal = sig;
}

extern "C" void exitedDuringRun() {
    if (!gOnExit) return;
    // Emptied before the call, so the callback cannot be run a second time.
    auto onExit = std::exchange(gOnExit, nullptr);
    (*onExit)();
    // Ends the process from inside exit(), so a script's exit with 0 still leaves with 1; exit
    // handlers not yet run are skipped.
    std::_Exit(1);
}

#ifndef _WIN32
struct sigaction gOldInt, gOldTerm;
#else
void (*gOldInt)(int) = SIG_DFL;
void (*gOldTerm)(int) = SIG_DFL;
#endif

}  // namespace

TestGuard::TestGuard(std::function<void()> onExit) {
    // atexit has no undo, so the hook is registered once however many guards are made.
    static bool registered = [] { return std::atexit(exitedDuringRun) == 0; }();
    (void)registered;
    gOnExit = new std::function<void()>(std::move(onExit));
    gSignal = 0;
#ifndef _WIN32
    struct sigaction sa {};
    sa.sa_handler = noteSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no restart: a blocking wait wakes and the frame loop sees the signal
    sigaction(SIGINT, &sa, &gOldInt);
    sigaction(SIGTERM, &sa, &gOldTerm);
#else
    gOldInt = std::signal(SIGINT, noteSignal);
    gOldTerm = std::signal(SIGTERM, noteSignal);
#endif
}

TestGuard::~TestGuard() {
#ifndef _WIN32
    sigaction(SIGINT, &gOldInt, nullptr);
    sigaction(SIGTERM, &gOldTerm, nullptr);
#else
    std::signal(SIGINT, gOldInt);
    std::signal(SIGTERM, gOldTerm);
#endif
    delete std::exchange(gOnExit, nullptr);
}

int TestGuard::pendingSignal() {
    return gSignal;
}

const char* TestGuard::signalName(int sig) {
    return sig == SIGINT ? "SIGINT" : sig == SIGTERM ? "SIGTERM" : "a signal";
}

}  // namespace Ambrel::devtools
