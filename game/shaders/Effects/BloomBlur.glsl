// Bloom, passes 3 and 4: a three-tap blur along the step "_Offset" (weights 0.4, 0.3, 0.3 at 0
// and 1.5 steps either side). Its spread is that of a seven-tap binomial over the same step,
// and each bilinear read already averages its neighbours, so the taps merge into one soft
// lobe; the chain runs it along one diagonal and then the other, which together spread a
// point into a disc-like glow. Fewer reads matter here: on a software rasteriser each filtered
// read costs more than all the arithmetic around it.
#pragma fragment
uniform sampler2D _Texture;
uniform vec4 _Offset;
in vec2 v_uv;
out vec4 fragColor;
void main() {
    vec2 o = _Offset.xy * 1.5;
    vec4 c = texture(_Texture, v_uv) * 0.4;
    c += (texture(_Texture, v_uv - o) + texture(_Texture, v_uv + o)) * 0.3;
    fragColor = c;
}
