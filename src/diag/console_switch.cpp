#include "src/diag/console_switch.h"

#include "src/diag/console_keys.h"

namespace Ambrel {

ConsoleSwitch::ConsoleSwitch()
    : console(std::make_unique<ConsoleWindow>()), input(std::make_unique<ConsoleInput>(*console)) {}

ConsoleSwitch::~ConsoleSwitch() {
    // The log listener points at this object; it must not outlive it.
    CloseConsoleWindow();
}

void ConsoleSwitch::Start() {
    SetDefaultOpen();
    // Open now: a SetIshowWindow(false) before the first frame must still close it.
    oldWindowState = ishowWindow;
    engine::messageLog::plain("Console Started");
}

void ConsoleSwitch::SetDefaultOpen() {
    ishowWindow = true;
    if (ishowWindow) initConsoleWindow();
}

void ConsoleSwitch::initConsoleWindow() {
    // Opening twice would leave the first console attached and its listener behind.
    CloseConsoleWindow();
    console = std::make_unique<ConsoleWindow>();
    input = std::make_unique<ConsoleInput>(*console);
    console->Initialize();
    console->SetTitle("Test command");
    input->OnInputText.Subscribe([this](const std::string& line) { OnInputText(line); });
    listener_ = engine::messageLog::addListener(
        engine::ListenerScope::MainThread,
        [this](const engine::LogMessage& m) { HandleLog(m.text, m.stackTrace, m.kind); });
}

void ConsoleSwitch::Update() {
    if (GameKeyWentDown(ConsoleToggleKey::Tab) || GameKeyWentDown(ConsoleToggleKey::BackQuote)) {
        ishowWindow = !ishowWindow;
        if (ishowWindow)
            initConsoleWindow();
        else
            CloseConsoleWindow();
        oldWindowState = ishowWindow;
    }
    if (ishowWindow && input) input->Update();
    // "exit" and SetIshowWindow(false) close the console here, in the frame they happen.
    if (oldWindowState != ishowWindow && !ishowWindow) CloseConsoleWindow();
    oldWindowState = ishowWindow;
}

void ConsoleSwitch::CloseConsoleWindow() {
    if (!console) return;
    if (listener_) engine::messageLog::removeListener(listener_);
    listener_ = 0;
    console->Shutdown();
    input.reset();
    console.reset();
}

void ConsoleSwitch::SetIshowWindow(bool flag) {
    ishowWindow = flag;
}

void ConsoleSwitch::OnInputText(const std::string&) {
    // Lines other than the console's own commands go no further.
}

void ConsoleSwitch::HandleLog(std::string_view message, std::string_view, engine::LogKind kind) {
    // A message already on its way when the console closed.
    if (!console) return;
    auto& c = console->console();
    switch (kind) {
        case engine::LogKind::Warning:
            c.setForeground(kWarningColour);
            break;
        case engine::LogKind::Error:
            c.setForeground(kErrorColour);
            break;
        default:
            c.setForeground(kPlainColour);
            break;
    }
    if (c.cursorLeft() != 0) input->ClearLine();
    c.write(message);
    c.write("\n");
    input->RedrawInputLine();
}

}  // namespace Ambrel
