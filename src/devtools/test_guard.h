#pragma once
// What keeps a test run from being ended or held without a report: SIGINT and SIGTERM are
// noted (the runner then stops with the report so far and status 1; a second one ends the
// process at once), and an exit from inside the run (a script's os.exit, a native exit())
// prints the report so far and leaves with status 1 instead of the status it was given.
#include <functional>

namespace Ambrel::devtools {

class TestGuard {
  public:
    // `onExit` runs when the process exits while the guard stands; it must only print.
    explicit TestGuard(std::function<void()> onExit);
    ~TestGuard();
    TestGuard(const TestGuard&) = delete;
    TestGuard& operator=(const TestGuard&) = delete;

    // The signal that asked the run to stop, 0 while none did.
    static int pendingSignal();
    static const char* signalName(int sig);
};

}  // namespace Ambrel::devtools
