#include "src/diag/console_window.h"

#include <exception>

#include "engine/core/log.h"

namespace Ambrel {

ConsoleWindow::ConsoleWindow() : console_(engine::noConsole()) {}

ConsoleWindow::~ConsoleWindow() {
    Shutdown();
}

void ConsoleWindow::Initialize() {
    if (attached_) return;
    auto attached = engine::attachConsole();
    if (!attached) return;  // neither attached nor allocated: nothing to show, nothing said
    console_ = std::move(attached);
    attached_ = true;
    try {
        console_->redirectOutput();
        redirected_ = true;
    } catch (const std::exception& e) {
        engine::messageLog::plain(std::string("Couldn't redirect output:") + e.what());
    }
    // The console shows the main thread's messages itself; their stderr copy on the same
    // screen would break into its lines.
    if (console_->showsStandardError()) {
        engine::messageLog::setStderrSink(false);
        quietedStderr_ = true;
    }
}

void ConsoleWindow::Shutdown() {
    if (!attached_) return;
    if (redirected_) console_->restoreOutput();
    redirected_ = false;
    if (quietedStderr_) engine::messageLog::setStderrSink(true);
    quietedStderr_ = false;
    console_ = engine::noConsole();  // detaching frees the console
    attached_ = false;
}

void ConsoleWindow::SetTitle(const std::string& strName) {
    console_->setTitle(strName);
}

}  // namespace Ambrel
