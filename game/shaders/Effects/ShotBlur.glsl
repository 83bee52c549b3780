// Screenshot blur: the seven-tap binomial blur (1 6 15 20 15 6 1) / 64 along the step
// "_Offset", read in five fetches: the two inner taps of each side come from one bilinear
// fetch between them (at 1 + 6 / 21 steps, weight 21), which the blur cannot tell apart at
// these sizes. The screenshot runs it along both diagonals at a quarter and again at half size.
#pragma fragment
uniform sampler2D _Texture;
uniform vec4 _Offset;
in vec2 v_uv;
out vec4 fragColor;
void main() {
    vec2 near = _Offset.xy * 1.2857143;
    vec2 far = _Offset.xy * 3.0;
    vec4 c = texture(_Texture, v_uv) * 20.0;
    c += (texture(_Texture, v_uv - near) + texture(_Texture, v_uv + near)) * 21.0;
    c += texture(_Texture, v_uv - far) + texture(_Texture, v_uv + far);
    fragColor = c * (1.0 / 64.0);
}
