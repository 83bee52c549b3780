/*
 * Registers SceneLightMgr with Lua as a component whose light and fog settings are plain
 * properties, each under the same name as its C++ member.
 */
#include "engine/lua/bind.h"
#include "src/fx/scene_light_mgr.h"
#include "src/fx/wrap_fx.h"

void bindSceneLightMgr(lua_State* L) {
    using namespace engine::lua;
    using M = SceneLightMgr;
    // No constructor or method is bound, so this table gives scripts field access only. The names
    // are strings that the compiler cannot check against the members: renaming a member means
    // changing both halves of its line.
    Class<M>(L, "SceneLightMgr")
        .base<engine::Component>()
        .property("_Ambient", &M::_Ambient)
        .property("_AmbientIntensity", &M::_AmbientIntensity)
        .property("_CharDiffuse", &M::_CharDiffuse)
        .property("_CharDiffuseIntensity", &M::_CharDiffuseIntensity)
        .property("_CharSpecular", &M::_CharSpecular)
        .property("_CharSpecularIntensity", &M::_CharSpecularIntensity)
        .property("_ObjDiffuse", &M::_ObjDiffuse)
        .property("_ObjDiffuseIntensity", &M::_ObjDiffuseIntensity)
        .property("_ObjSpecular", &M::_ObjSpecular)
        .property("_ObjSpecularIntensity", &M::_ObjSpecularIntensity)
        .property("_HarmoneyColor", &M::_HarmoneyColor)
        .property("_FogEnable", &M::_FogEnable)
        .property("_FogStart", &M::_FogStart)
        .property("_FogEnd", &M::_FogEnd)
        .property("_FogIntensity", &M::_FogIntensity)
        .property("_FogColor1", &M::_FogColor1)
        .property("_FogColor2", &M::_FogColor2)
        .property("_FogVaryCenter", &M::_FogVaryCenter)
        .property("_FogVaryRange", &M::_FogVaryRange);
}
