// Bloom, pass 2: what rises above "_Threshold" (by its brightest channel), rescaled so that
// the threshold maps to nothing and full white to all of it, times "_Intensity". Keeping the
// pixel's own hue makes a coloured light glow in its colour.
#pragma fragment
uniform sampler2D _Texture;
uniform float _Threshold;
uniform float _Intensity;
in vec2 v_uv;
out vec4 fragColor;
void main() {
    vec3 c = texture(_Texture, v_uv).rgb;
    float peak = max(c.r, max(c.g, c.b));
    float k = clamp((peak - _Threshold) / max(1.0 - _Threshold, 1e-4), 0.0, 1.0);
    fragColor = vec4(c * (k * _Intensity), 1.0);
}
