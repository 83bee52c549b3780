#pragma once
// The console on Windows: the parent process's console, or a new one, through kernel32; text
// goes out in the GB2312 code page (936), the encoding of the simplified Chinese console.
#include <memory>

#include "engine/platform/console.h"

namespace engine {

// nullptr when the process can neither attach to a console nor allocate one.
std::unique_ptr<ConsoleBackend> attachWindowsConsole();

}  // namespace engine
