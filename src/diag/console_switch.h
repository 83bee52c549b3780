#pragma once
// The desktop debug console's controller, as the boot driver drives it: started once, stepped
// every frame, closed with the driver. It opens the console window, shows the main thread's
// messages there coloured by kind, and lets the game window's Tab and back-quote keys close and
// reopen it.
#include <memory>
#include <string_view>

#include "engine/core/log.h"
#include "src/diag/console_input.h"
#include "src/diag/console_window.h"

namespace Ambrel {

class ConsoleSwitch {
  public:
    static constexpr int kWarningColour = 14;  // yellow
    static constexpr int kErrorColour = 12;    // red
    static constexpr int kPlainColour = 15;    // white

    // Absent while the console is closed.
    std::unique_ptr<ConsoleWindow> console;
    std::unique_ptr<ConsoleInput> input;
    // The console is wanted. Only the start-up operation and the toggle keys open it.
    static inline bool ishowWindow = false;
    bool oldWindowState = false;

    ConsoleSwitch();
    ~ConsoleSwitch();
    ConsoleSwitch(const ConsoleSwitch&) = delete;
    ConsoleSwitch& operator=(const ConsoleSwitch&) = delete;

    // The start-up operation: opens the console and greets.
    void Start();
    // The per-frame operation.
    void Update();
    void CloseConsoleWindow();
    static void SetIshowWindow(bool flag);

  private:
    void SetDefaultOpen();
    void initConsoleWindow();
    void OnInputText(const std::string& obj);
    void HandleLog(std::string_view message, std::string_view stackTrace, engine::LogKind kind);

    engine::messageLog::ListenerId listener_ = 0;
};

}  // namespace Ambrel
