/*
 * Ties the effect components to the string names that scenes and templates use, pairing each field
 * name with a pointer to the member that holds its value.
 */
#include "src/fx/fx_components.h"

#include "src/fx/rotate.h"
#include "src/fx/scene_data.h"
#include "src/fx/scene_light_mgr.h"
#include "src/fx/screen_soft.h"

namespace Ambrel {

// The using-declarations cover the two types in Game::Scene; Rotate and SceneLightMgr are global
// and are found from inside Ambrel without one.
void registerFxComponents(engine::ComponentRegistry& registry) {
    using Game::Scene::SceneData;
    using Game::Scene::ScreenSoft;
    // The four materials are left out because Init builds them from shaders; until it succeeds, an
    // enabled ScreenSoft passes the camera's image through unchanged.
    registry.add<ScreenSoft>("ScreenSoft")
        .field("_BloomIntensity", &ScreenSoft::_BloomIntensity)
        .field("_Threshold", &ScreenSoft::_Threshold)
        .field("_Range", &ScreenSoft::_Range)
        .field("_Minus", &ScreenSoft::_Minus)
        .field("_Center", &ScreenSoft::_Center)
        .field("_Smoothness", &ScreenSoft::_Smoothness)
        .field("_Color", &ScreenSoft::_Color)
        .field("_VignetteIntensity", &ScreenSoft::_VignetteIntensity);
    // The member pointers carry the field types: objType is an 8-bit unsigned value, objId a
    // double.
    registry.add<SceneData>("SceneData")
        .field("objType", &SceneData::objType)
        .field("objId", &SceneData::objId);
    // These are inputs, not the shader values themselves: UpdateLight derives those each frame, so
    // the default fog range 12 to 50 at intensity 1 gives _FogIncrease 1/38.
    registry.add<SceneLightMgr>("SceneLightMgr")
        .field("_Ambient", &SceneLightMgr::_Ambient)
        .field("_AmbientIntensity", &SceneLightMgr::_AmbientIntensity)
        .field("_CharDiffuse", &SceneLightMgr::_CharDiffuse)
        .field("_CharDiffuseIntensity", &SceneLightMgr::_CharDiffuseIntensity)
        .field("_CharSpecular", &SceneLightMgr::_CharSpecular)
        .field("_CharSpecularIntensity", &SceneLightMgr::_CharSpecularIntensity)
        .field("_ObjDiffuse", &SceneLightMgr::_ObjDiffuse)
        .field("_ObjDiffuseIntensity", &SceneLightMgr::_ObjDiffuseIntensity)
        .field("_ObjSpecular", &SceneLightMgr::_ObjSpecular)
        .field("_ObjSpecularIntensity", &SceneLightMgr::_ObjSpecularIntensity)
        .field("_HarmoneyColor", &SceneLightMgr::_HarmoneyColor)
        .field("_FogEnable", &SceneLightMgr::_FogEnable)
        .field("_FogStart", &SceneLightMgr::_FogStart)
        .field("_FogEnd", &SceneLightMgr::_FogEnd)
        .field("_FogIntensity", &SceneLightMgr::_FogIntensity)
        .field("_FogColor1", &SceneLightMgr::_FogColor1)
        .field("_FogColor2", &SceneLightMgr::_FogColor2)
        .field("_FogVaryCenter", &SceneLightMgr::_FogVaryCenter)
        .field("_FogVaryRange", &SceneLightMgr::_FogVaryRange);
    // Degrees per second for each axis, scaled by the frame time in update.
    registry.add<Rotate>("Rotate").field("_RotateSpeed", &Rotate::_RotateSpeed);
}

}  // namespace Ambrel
