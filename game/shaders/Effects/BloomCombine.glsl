// Bloom, pass 5, at full size, so kept lean: the camera image plus the blurred bright image
// "_Bloom", less "_Minus" (which keeps the faint haze of the blur off the dark parts), then the
// vignette: toward "_Color" (by its alpha) with the distance from "_Center" raised to
// "_Smoothness" (one pow of the squared distance) and scaled by "_Intensity". A higher
// smoothness keeps the middle clear and darkens nearer the edges. The offset from the centre
// is interpolated from the corners, which is exact for a straight difference.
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
    float v = min(_Intensity * pow(dot(v_fromCenter, v_fromCenter) + 1e-10, 0.5 * _Smoothness),
                  1.0) * _Color.a;
    fragColor = vec4(c + (_Color.rgb - c) * v, src.a);
}
