// Screenshot tint: the image moved toward "_Color" by that colour's alpha (a dialog's
// half-dark veil is (0, 0, 0, 0.5)), with the alpha "_NewAlpha" so that the result is opaque
// whatever the camera left in its alpha channel.
#pragma fragment
uniform sampler2D _Texture;
uniform vec4 _Color;
uniform float _NewAlpha;
in vec2 v_uv;
out vec4 fragColor;
void main() {
    vec3 c = texture(_Texture, v_uv).rgb;
    fragColor = vec4(mix(c, _Color.rgb, _Color.a), _NewAlpha);
}
