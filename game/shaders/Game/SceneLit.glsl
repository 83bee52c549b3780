// The sample game's lit surface: it reads the scene's global light, fog and tint values.
// Renderers hand the device world-space vertices, so a_position is the world position; the
// face normal comes from its screen-space derivatives (the meshes carry no normals), facing the
// viewer. Materials may give "_LightDir" (world space, toward the light) and "_IsChar" (1: the
// character light set, else the object set).
//
// Fog: it starts at the view depth "_FogStart" and thickens by "_FogIncrease" a unit; its
// colour runs from "_FogColor1" at the height "_Color1Y" down to "_FogColor1" + "_ColorDelta"
// over 1 / "_ColorYDelta" units. The tint "_HarmoneyColor" has a luma of 1, so mixing it in
// shifts the hue without darkening.
#pragma vertex
in vec3 a_position;
in vec4 a_color;
in vec2 a_uv;
uniform mat4 _MVP;
out vec2 v_uv;
out vec4 v_color;
out vec3 v_world;
out float v_depth;
void main() {
    v_uv = a_uv;
    v_color = a_color;
    v_world = a_position;
    gl_Position = _MVP * vec4(a_position, 1.0);
    // The view depth of a perspective camera; an orthographic one sees no distance fog.
    v_depth = gl_Position.w;
}
#pragma fragment
uniform sampler2D _Texture;
uniform vec4 _Ambient;
uniform vec4 _ObjDiffuse;
uniform vec4 _ObjSpecular;
uniform vec4 _CharDiffuse;
uniform vec4 _CharSpecular;
uniform float _FogStart;
uniform float _FogIncrease;
uniform vec4 _FogColor1;
uniform vec4 _ColorDelta;
uniform float _Color1Y;
uniform float _ColorYDelta;
uniform vec4 _HarmoneyColor;
uniform vec4 _LightDir;
uniform float _IsChar;
in vec2 v_uv;
in vec4 v_color;
in vec3 v_world;
in float v_depth;
out vec4 fragColor;
void main() {
    vec4 base = texture(_Texture, v_uv) * v_color;
    vec3 n = normalize(cross(dFdx(v_world), dFdy(v_world)));
    vec3 l = dot(_LightDir.xyz, _LightDir.xyz) > 0.0 ? normalize(_LightDir.xyz)
                                                     : normalize(vec3(0.35, 0.8, 0.5));
    bool chr = _IsChar > 0.5;
    vec3 diffuse = chr ? _CharDiffuse.rgb : _ObjDiffuse.rgb;
    vec3 specular = chr ? _CharSpecular.rgb : _ObjSpecular.rgb;
    float ndl = max(dot(n, l), 0.0);
    vec3 lit = base.rgb * (_Ambient.rgb * 0.5 + diffuse * ndl) + specular * pow(ndl, 24.0) * 0.4;
    lit = mix(lit, lit * _HarmoneyColor.rgb, 0.5);

    float fog = clamp((v_depth - _FogStart) * _FogIncrease, 0.0, 1.0);
    float low = clamp((_Color1Y - v_world.y) * _ColorYDelta, 0.0, 1.0);
    vec3 fogColor = _FogColor1.rgb + _ColorDelta.rgb * low;
    fragColor = vec4(mix(lit, fogColor, fog), base.a);
}
