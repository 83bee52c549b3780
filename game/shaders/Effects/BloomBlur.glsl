// Bloom, passes 3 and 4: seven taps along the step "_Offset" with binomial weights; the chain
// runs it along one diagonal and then the other, which together spread a point into a soft
// disc-like glow.
#pragma fragment
uniform sampler2D _Texture;
uniform vec4 _Offset;
in vec2 v_uv;
out vec4 fragColor;
void main() {
    vec2 o = _Offset.xy;
    vec4 c = texture(_Texture, v_uv) * 20.0;
    c += (texture(_Texture, v_uv - o) + texture(_Texture, v_uv + o)) * 15.0;
    c += (texture(_Texture, v_uv - 2.0 * o) + texture(_Texture, v_uv + 2.0 * o)) * 6.0;
    c += texture(_Texture, v_uv - 3.0 * o) + texture(_Texture, v_uv + 3.0 * o);
    fragColor = c / 64.0;
}
