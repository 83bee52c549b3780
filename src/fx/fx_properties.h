/*
 * Each function here builds one table of names, member pointers and help texts on its first call
 * and returns a reference to that same table ever after. The script bindings of the light manager,
 * the tag and the screen effect pass their tables to properties(), while the rotation's is
 * declared for files alone. The quoted names are what scenes and scripts refer to, so a renamed
 * member must keep its old string here or existing content no longer matches it.
 */
#pragma once
// The properties of the effects' components, each declared once (engine/core/declare.h): the
// scene files' fields and the scripts' properties both come from these tables.
#include "engine/core/declare.h"
#include "src/fx/rotate.h"
#include "src/fx/scene_data.h"
#include "src/fx/scene_light_mgr.h"
#include "src/fx/screen_soft.h"

namespace Ambrel {

// _Range is divided by 7 to get the blur step: the default 0.04 gives about 0.0057 up the image
// and, at 1920 by 1080, about 0.0032 across.
inline const auto& screenSoftProperties() {
    using S = Game::Scene::ScreenSoft;
    // The table must be static because the function returns a reference to it; an ordinary local
    // would be gone by the time the caller used it.
    static const auto table =
        engine::declare<S>()
            .field("_BloomIntensity", &S::_BloomIntensity, "Strength of the glow.")
            .field("_Threshold", &S::_Threshold, "Brightness above which a pixel glows.")
            .field("_Range", &S::_Range, "Reach of the glow's blur, in texture coordinates.")
            .field("_Minus", &S::_Minus, "Taken off the glow before it is added.")
            .field("_Center", &S::_Center, "The vignette's centre, in screen fractions.")
            .field("_Smoothness", &S::_Smoothness, "How gradually the vignette darkens.")
            .field("_Color", &S::_Color, "The colour the vignette shades toward.")
            .field("_VignetteIntensity", &S::_VignetteIntensity, "Strength of the vignette.");
    return table;
}

// objId is a double, so whole identifiers are exact only up to 2^53; objType is a single unsigned
// byte.
inline const auto& sceneDataProperties() {
    using D = Game::Scene::SceneData;
    static const auto table = engine::declare<D>()
                                  .field("objType", &D::objType, "The object's kind, 0 to 255.")
                                  .field("objId", &D::objId, "The object's identifier.");
    return table;
}

// The component sends these fields out in its update, so a changed value reaches the shaders with
// the next update. Fog grows by _FogIntensity / (_FogEnd - _FogStart) per unit of distance, by
// default 1 / 38 or about 0.026. Only the proportions of _HarmoneyColor count: the default 0.3, 1,
// 0.7 has a luma of 0.7565 and goes out as about 0.40, 1.32, 0.93.
inline const auto& sceneLightMgrProperties() {
    using M = SceneLightMgr;
    static const auto table =
        engine::declare<M>()
            .field("_Ambient", &M::_Ambient, "Ambient light colour.")
            .field("_AmbientIntensity", &M::_AmbientIntensity, "Ambient light strength.")
            .field("_CharDiffuse", &M::_CharDiffuse, "Diffuse light colour on characters.")
            .field("_CharDiffuseIntensity", &M::_CharDiffuseIntensity,
                   "Diffuse light strength on characters.")
            .field("_CharSpecular", &M::_CharSpecular, "Specular light colour on characters.")
            .field("_CharSpecularIntensity", &M::_CharSpecularIntensity,
                   "Specular light strength on characters.")
            .field("_ObjDiffuse", &M::_ObjDiffuse, "Diffuse light colour on scene objects.")
            .field("_ObjDiffuseIntensity", &M::_ObjDiffuseIntensity,
                   "Diffuse light strength on scene objects.")
            .field("_ObjSpecular", &M::_ObjSpecular, "Specular light colour on scene objects.")
            .field("_ObjSpecularIntensity", &M::_ObjSpecularIntensity,
                   "Specular light strength on scene objects.")
            .field("_HarmoneyColor", &M::_HarmoneyColor, "The tint every shader applies.")
            .field("_FogEnable", &M::_FogEnable, "Fog is drawn.")
            .field("_FogStart", &M::_FogStart, "Distance where the fog begins.")
            .field("_FogEnd", &M::_FogEnd, "Distance where the fog is full.")
            .field("_FogIntensity", &M::_FogIntensity, "Strength of the fog.")
            .field("_FogColor1", &M::_FogColor1, "Fog colour at the vary centre.")
            .field("_FogColor2", &M::_FogColor2, "Fog colour a vary range away from the centre.")
            .field("_FogVaryCenter", &M::_FogVaryCenter,
                   "Distance where the fog has its first colour.")
            .field("_FogVaryRange", &M::_FogVaryRange,
                   "Distance over which the fog turns to its second colour.");
    return table;
}

// Not bound to scripts: scene files spin objects with it.
inline const auto& rotateProperties() {
    // The speed is multiplied by the frame's time: the default 180 about z turns the object 3
    // degrees in a frame of 1/60 second.
    static const auto table = engine::declare<Rotate>().fileOnly(
        "_RotateSpeed", &Rotate::_RotateSpeed, "Degrees a second about each axis.");
    return table;
}

}  // namespace Ambrel
