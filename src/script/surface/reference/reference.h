#pragma once
// The scripts' API reference, written from the registrations of a live state: one Markdown page
// per module and one annotation file for the Lua language server, so that what a game programmer
// reads is what the binding table installs, never a hand-kept copy of it.
#include <map>
#include <memory>
#include <string>

#include "engine/lua/lua_api.h"
#include "engine/lua/state.h"

namespace Ambrel {

// A state made as the script host makes it: the engine's classes (graphics and canvas included) at
// their place inside the shell's binding table.
std::unique_ptr<engine::lua::State> scriptHostState();

// File name (relative to the reference's folder) -> content.
std::map<std::string, std::string> scriptReference(lua_State* L);

// The command that rewrites the committed reference, for messages that find it stale.
inline constexpr const char* kReferenceCommand = "make script-api";

}  // namespace Ambrel
