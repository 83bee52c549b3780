// Screenshot enlargement: a plain bilinear copy into the larger target; the blurs that follow
// smooth away what is left of the smaller grid.
#pragma fragment
uniform sampler2D _Texture;
in vec2 v_uv;
out vec4 fragColor;
void main() {
    fragColor = texture(_Texture, v_uv);
}
