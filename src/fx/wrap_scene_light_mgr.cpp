/*
 * Binds the component through its property table alone; its own update sends the values out.
 */
#include "engine/lua/bind.h"
#include "src/fx/fx_properties.h"
#include "src/fx/wrap_fx.h"

void bindSceneLightMgr(lua_State* L) {
    using namespace engine::lua;
    Class<SceneLightMgr>(L, "SceneLightMgr")
        .base<engine::Component>()
        .properties(Ambrel::sceneLightMgrProperties());
}
