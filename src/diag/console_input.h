#pragma once
// The debug console's input line: one key per frame from the console, never waiting; Enter
// hands the line on and runs the console's own commands "clear" and "exit".
#include <functional>
#include <string>
#include <vector>

#include "src/diag/console_window.h"

namespace Ambrel {

// An event with one text argument.
class TextEvent {
  public:
    using Handler = std::function<void(const std::string&)>;
    int Subscribe(Handler h);
    void Unsubscribe(int id);
    bool HasSubscribers() const { return !handlers_.empty(); }
    void Raise(const std::string& text) const;

  private:
    std::vector<std::pair<int, Handler>> handlers_;
    int next_ = 1;
};

class ConsoleInput {
  public:
    static constexpr int kTypedColour = 10;  // green

    // `window` outlives the input.
    explicit ConsoleInput(ConsoleWindow& window) : window_(window) {}

    TextEvent OnInputText;
    std::string inputString;

    void ClearLine();
    void RedrawInputLine();
    // The per-frame input operation.
    void Update();

  private:
    void OnBackspace();
    void OnEscape();
    void OnEnter();
    void DefaultCommand(const std::string& inputStr);
    engine::ConsoleBackend& console() { return window_.console(); }

    ConsoleWindow& window_;
};

}  // namespace Ambrel
