#pragma once
// The game window's keyboard as the debug console sees it: whether one of its toggle keys went
// down during the current frame. Whoever owns the window's input state wires it here; until
// then no key goes down. Main thread only.
#include <functional>

namespace Ambrel {

enum class ConsoleToggleKey { Tab, BackQuote };

using GameKeyboard = std::function<bool(ConsoleToggleKey)>;

// An empty function unwires the keyboard.
void SetGameKeyboard(GameKeyboard keyboard);
bool GameKeyWentDown(ConsoleToggleKey key);

}  // namespace Ambrel
