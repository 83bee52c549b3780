#pragma once
#include "engine/lua/lua_api.h"

namespace Ambrel {

// FileLoader and FileLoaderManager, in the global module.
void bindDownloads(lua_State* L);

}  // namespace Ambrel
