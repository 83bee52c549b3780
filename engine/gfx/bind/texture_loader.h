#pragma once
// Loads pictures for scripts through the fetch: a frame task per request, owned by one hidden
// persistent object, so a load outlives the scene that asked for it and a callback always
// arrives on the main thread in a later frame.
#include <string>

#include "engine/lua/script_function.h"

namespace engine::lua {

// Calls `done(texture)` when loaded, or `done(nil, error)`. Throws std::logic_error when no
// engine runs.
void loadTexture(const std::string& url, ScriptFunction done);

}  // namespace engine::lua
