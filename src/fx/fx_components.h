#pragma once
// The effects' components by the names scenes and templates use, with their public fields:
//   "ScreenSoft"     _BloomIntensity, _Threshold, _Range, _Minus, _Center, _Smoothness, _Color,
//                    _VignetteIntensity (its shaders come from a script's Init);
//   "SceneData"      objType, objId;
//   "SceneLightMgr"  every light, fog and tint field;
//   "Rotate"         _RotateSpeed.
#include "engine/core/registry.h"

namespace Ambrel {

void registerFxComponents(engine::ComponentRegistry& registry);

}  // namespace Ambrel
