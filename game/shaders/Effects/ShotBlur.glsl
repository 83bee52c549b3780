// Screenshot blur: seven taps along the step "_Offset" with binomial weights; the screenshot
// runs it along both diagonals at a quarter and again at half size.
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
