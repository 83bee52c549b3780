// Bloom, pass 1: the camera image into a quarter-size buffer. Four bilinear taps a source texel
// ("_Offset") away on the diagonals average the 4x4 block under each output pixel, so that
// small bright details survive the reduction instead of flickering in and out.
#pragma fragment
uniform sampler2D _Texture;
uniform vec4 _Offset;
in vec2 v_uv;
out vec4 fragColor;
void main() {
    vec2 o = _Offset.xy;
    vec4 c = texture(_Texture, v_uv + vec2(-o.x, -o.y));
    c += texture(_Texture, v_uv + vec2(o.x, -o.y));
    c += texture(_Texture, v_uv + vec2(-o.x, o.y));
    c += texture(_Texture, v_uv + vec2(o.x, o.y));
    fragColor = c * 0.25;
}
