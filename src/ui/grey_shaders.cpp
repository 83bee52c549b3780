/*
 * Registers two fragment shaders that reduce the tinted texture colour to its luma, each paired
 * with the engine's standard vertex stage. Each name is looked up first, so a repeated call on one
 * device adds nothing.
 */
#include "src/ui/grey_shaders.h"

#include "engine/gfx/device.h"
#include "engine/gfx/shader_source.h"

namespace Korvane::ui {
namespace {

const char* const kGreyFragment = R"(
in vec2 v_uv;
in vec4 v_color;
uniform sampler2D _Texture;
out vec4 fragColor;
void main() {
    vec4 c = texture(_Texture, v_uv) * v_color;
    float y = dot(c.rgb, vec3(0.299, 0.587, 0.114));
    fragColor = vec4(y, y, y, c.a);
}
)";

// Alpha is swapped in before the tint is multiplied, so the vertex colour's alpha still fades the
// image.
const char* const kGreyETCFragment = R"(
in vec2 v_uv;
in vec4 v_color;
uniform sampler2D _Texture;
uniform sampler2D _AlphaTex;
out vec4 fragColor;
void main() {
    vec4 c = texture(_Texture, v_uv);
    c.a = texture(_AlphaTex, v_uv).r;
    c *= v_color;
    float y = dot(c.rgb, vec3(0.299, 0.587, 0.114));
    fragColor = vec4(y, y, y, c.a);
}
)";

}  // namespace

void registerGreyShaders(engine::Device& device) {
    if (!device.findShader(kGreyShader))
        device.registerShader(kGreyShader, {engine::kStandardVertexStage, kGreyFragment});
    if (!device.findShader(kGreyETCShader))
        device.registerShader(kGreyETCShader, {engine::kStandardVertexStage, kGreyETCFragment});
}

}  // namespace Korvane::ui
