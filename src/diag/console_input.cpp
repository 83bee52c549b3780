/*
 * Turns key presses into an edited line and keeps it drawn at the bottom of the console's output.
 * Update reads at most one key a call and changes inputString, then the row is wiped and redrawn.
 * Enter runs the built-in commands first and then raises the line to subscribers.
 */
#include "src/diag/console_input.h"

#include <algorithm>
#include <exception>

#include "engine/core/log.h"
#include "engine/platform/console_text.h"
#include "src/diag/console_switch.h"

namespace Ambrel {

int TextEvent::Subscribe(Handler h) {
    handlers_.emplace_back(next_, std::move(h));
    return next_++;
}

void TextEvent::Unsubscribe(int id) {
    std::erase_if(handlers_, [id](const auto& e) { return e.first == id; });
}

void TextEvent::Raise(const std::string& text) const {
    // A handler may unsubscribe while it runs.
    auto handlers = handlers_;
    // Walking the copy, a handler removed by an earlier one in this round is still called once
    // more, and one added now waits for the next text.
    for (auto& [id, h] : handlers) h(text);
}

void ConsoleInput::Update() {
    if (!console().keyAvailable()) return;
    engine::messageLog::plain("in put update");
    engine::ConsoleKey key = console().readKey();
    switch (key.kind) {
        case engine::ConsoleKey::Kind::Enter:
            OnEnter();
            break;
        case engine::ConsoleKey::Kind::Backspace:
            OnBackspace();
            break;
        case engine::ConsoleKey::Kind::Escape:
            OnEscape();
            break;
        case engine::ConsoleKey::Kind::Other:
            if (key.text.empty()) break;  // no character
            inputString += key.text;
            RedrawInputLine();
            break;
    }
}

void ConsoleInput::ClearLine() {
    auto& c = console();
    c.setCursorLeft(0);
    // A full row of spaces, 80 on an 80-column console, is expected to carry the cursor to the
    // next row, hence the step back up.
    c.write(std::string(std::size_t(std::max(0, c.bufferWidth())), ' '));
    c.cursorUp();
    c.setCursorLeft(0);
}

void ConsoleInput::RedrawInputLine() {
    if (console().cursorLeft() != 0) ClearLine();
    if (inputString.empty()) return;
    console().setForeground(kTypedColour);
    console().write(inputString);
}

void ConsoleInput::OnBackspace() {
    if (inputString.empty()) return;
    // The last character, not the last byte: the line is UTF-8.
    inputString.erase(engine::consoleText::lastCharacterStart(inputString));
    RedrawInputLine();
}

void ConsoleInput::OnEscape() {
    ClearLine();
    inputString.clear();
}

void ConsoleInput::OnEnter() {
    ClearLine();
    // Run before the echo, so after "clear" the echoed line stands on the emptied screen.
    DefaultCommand(inputString);
    try {
        console().setForeground(kTypedColour);
        console().write("> " + inputString + "\n");
    } catch (const std::exception&) {
        // The echo is a courtesy; the line is handled either way.
    }
    std::string line = std::move(inputString);
    // A moved-from string has unspecified contents. Emptying it before Raise lets handlers find a
    // fresh input line.
    inputString.clear();
    if (OnInputText.HasSubscribers()) OnInputText.Raise(line);
}

void ConsoleInput::DefaultCommand(const std::string& inputStr) {
    if (inputStr.empty()) return;
    std::string lower = inputStr;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) {
        return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : char(c);
    });
    if (lower == "clear")
        console().clear();
    else if (lower == "exit")
        ConsoleSwitch::SetIshowWindow(false);
}

}  // namespace Ambrel
