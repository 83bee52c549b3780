#pragma once
// Attaches the process to a console and points its standard output there, and gives the rest
// of the debug console the console's text operations. Without a console those act on nothing.
#include <memory>
#include <string>

#include "engine/platform/console.h"

namespace Ambrel {

class ConsoleWindow {
  public:
    static constexpr int STD_OUTPUT_HANDLE = -11;

    ConsoleWindow();
    ~ConsoleWindow();
    ConsoleWindow(const ConsoleWindow&) = delete;
    ConsoleWindow& operator=(const ConsoleWindow&) = delete;

    void Initialize();
    void Shutdown();
    void SetTitle(const std::string& strName);

    engine::ConsoleBackend& console() { return *console_; }
    bool attached() const { return attached_; }

  private:
    std::unique_ptr<engine::ConsoleBackend> console_;
    bool attached_ = false;
    // Standard output points at the console; the console keeps the output it replaced.
    bool redirected_ = false;
    bool quietedStderr_ = false;
};

}  // namespace Ambrel
