/*
 * Registers ScreenShot, then SceneLightMgr, with the given Lua state.
 */
#include "src/fx/wrap_fx.h"

void bindGlobalEffects(lua_State* L) {
    bindScreenShot(L);
    bindSceneLightMgr(L);
}
