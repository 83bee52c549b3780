/*
 * Holds the one keyboard function in a function-local static; queries answer false while it is
 * empty.
 */
#include "src/diag/console_keys.h"

namespace Ambrel {
namespace {

GameKeyboard& keyboard() {
    static GameKeyboard k;
    return k;
}

}  // namespace

void SetGameKeyboard(GameKeyboard k) {
    keyboard() = std::move(k);
}

bool GameKeyWentDown(ConsoleToggleKey key) {
    return keyboard() && keyboard()(key);
}

}  // namespace Ambrel
