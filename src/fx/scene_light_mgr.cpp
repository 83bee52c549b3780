#include "src/fx/scene_light_mgr.h"

#include "engine/gfx/device.h"

namespace {

// The tint keeps its hue and saturation and gets a brightness of exactly 1 (BT.601 luma).
engine::Color unitLuma(const engine::Color& c) {
    const float L = 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
    return {c.r / L, c.g / L, c.b / L, 1};
}

}  // namespace

void SceneLightMgr::UpdateLight() {
    auto& g = engine::device().globals();
    g.setColor("_Ambient", _Ambient * _AmbientIntensity);
    g.setColor("_ObjDiffuse", _ObjDiffuse * _ObjDiffuseIntensity);
    g.setColor("_ObjSpecular", _ObjSpecular * _ObjSpecularIntensity);
    g.setColor("_CharDiffuse", _CharDiffuse * _CharDiffuseIntensity);
    g.setColor("_CharSpecular", _CharSpecular * _CharSpecularIntensity);
    g.setFloat("_FogStart", _FogStart);
    // Fog goes off through its increase alone; every other fog value still goes out.
    g.setFloat("_FogIncrease", _FogEnable ? _FogIntensity * (1.0f / (_FogEnd - _FogStart)) : 0.0f);
    g.setColor("_FogColor1", _FogColor1);
    g.setColor("_ColorDelta", _FogColor2 - _FogColor1);
    g.setFloat("_Color1Y", _FogVaryCenter + _FogVaryRange * 0.5f);
    g.setFloat("_ColorYDelta", 1.0f / _FogVaryRange);
    g.setColor("_HarmoneyColor", unitLuma(_HarmoneyColor));
}
