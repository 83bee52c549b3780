#pragma once
// The window's input state in the scripts' module "engine": Input (keys, mouse, touches and
// made-up input for scripted runs), Touch and the TouchPhase constants. A library of its own, so
// that the script runtime never links the window library; the player installs it into every
// state with installInputBindings().
#include "engine/lua/lua_api.h"

namespace engine::lua {

void bindInputModule(lua_State* L);
// Adds bindInputModule to the classes every new state gets.
void installInputBindings();

}  // namespace engine::lua
