#pragma once
// Scene-wide light, fog and tint values for the game's shaders: each frame the component's
// public fields go out as twelve global shader values that every shader can read by name.
// Nothing is guarded: a zero fog span or vary range and a black tint send the infinities and
// not-a-numbers their divisions give, as they are.
#include "engine/core/component.h"
#include "engine/core/math.h"

class SceneLightMgr : public engine::Component {
  public:
    engine::Color _Ambient{0.7f, 0.7f, 0.7f, 1};
    float _AmbientIntensity = 1;
    engine::Color _CharDiffuse{0.7f, 0.7f, 0.7f, 1};
    float _CharDiffuseIntensity = 1;
    engine::Color _CharSpecular{0.7f, 0.7f, 0.7f, 1};
    float _CharSpecularIntensity = 1;
    engine::Color _ObjDiffuse{0.7f, 0.7f, 0.7f, 1};
    float _ObjDiffuseIntensity = 1;
    engine::Color _ObjSpecular{0.7f, 0.7f, 0.7f, 1};
    float _ObjSpecularIntensity = 1;
    engine::Color _HarmoneyColor{0.3f, 1, 0.7f, 1};
    bool _FogEnable = true;
    float _FogStart = 12;
    float _FogEnd = 50;
    float _FogIntensity = 1;
    engine::Color _FogColor1{0, 0.8f, 1, 1};
    engine::Color _FogColor2{0.6f, 0.8f, 0.7f, 1};
    float _FogVaryCenter = 15;
    float _FogVaryRange = 10;

    std::string typeName() const override { return "SceneLightMgr"; }

  protected:
    void update() override { UpdateLight(); }

  private:
    void UpdateLight();
};
