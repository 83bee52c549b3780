// Bloom, pass 5, at full size, so kept lean: the camera image plus the blurred bright image
// "_Bloom", less "_Minus" (which keeps the faint haze of the blur off the dark parts), then the
// vignette toward "_Color" (by its alpha), scaled by "_Intensity", on the squared distance x
// from "_Center" shaped by "_Smoothness" as x / (n + (1 - n) x) with n = _Smoothness / 2: the
// rational stand-in for x^n (exact at n = 1, the default's plain square law), which costs one
// division where a power costs a logarithm and an exponential per pixel. A higher smoothness
// keeps the middle clear and darkens nearer the edges. The offset from the centre is
// interpolated from the corners, which is exact for a straight difference.
#pragma vertex
in vec3 a_position;
in vec2 a_uv;
uniform mat4 _MVP;
uniform vec4 _Center;
out vec2 v_uv;
out vec2 v_fromCenter;
void main() {
    v_uv = a_uv;
    v_fromCenter = a_uv - _Center.xy;
    gl_Position = _MVP * vec4(a_position, 1.0);
}
#pragma fragment
uniform sampler2D _Texture;
uniform sampler2D _Bloom;
uniform float _Minus;
uniform float _Smoothness;
uniform vec4 _Color;
uniform float _Intensity;
in vec2 v_uv;
in vec2 v_fromCenter;
out vec4 fragColor;
void main() {
    vec4 src = texture(_Texture, v_uv);
    vec3 c = src.rgb + max(texture(_Bloom, v_uv).rgb - _Minus, 0.0);
    float x = dot(v_fromCenter, v_fromCenter);
    float n = 0.5 * _Smoothness;
    float v = clamp(_Intensity * x / (n + (1.0 - n) * x), 0.0, 1.0) * _Color.a;
    fragColor = vec4(mix(c, _Color.rgb, v), src.a);
}
