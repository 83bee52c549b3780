// Bloom, pass 5: the camera image plus the blurred bright image "_Bloom", less "_Minus" (which
// keeps the faint haze of the blur off the dark parts), then the vignette: toward "_Color"
// (by its alpha) with the distance from "_Center", raised to "_Smoothness" and scaled by
// "_Intensity". A higher smoothness keeps the middle clear and darkens nearer the edges.
#pragma fragment
uniform sampler2D _Texture;
uniform sampler2D _Bloom;
uniform float _Minus;
uniform vec4 _Center;
uniform float _Smoothness;
uniform vec4 _Color;
uniform float _Intensity;
in vec2 v_uv;
out vec4 fragColor;
void main() {
    vec4 src = texture(_Texture, v_uv);
    vec3 bloom = max(texture(_Bloom, v_uv).rgb - vec3(_Minus), 0.0);
    vec3 c = src.rgb + bloom;
    float d = max(distance(v_uv, _Center.xy), 1e-5);
    float v = clamp(_Intensity * pow(d, _Smoothness), 0.0, 1.0);
    fragColor = vec4(mix(c, _Color.rgb, v * _Color.a), src.a);
}
