#pragma once
// Shaders by name. The device registers its built-in ones; an application package brings more
// as files in a folder, one file a shader, named by its path below the folder without the
// extension: shaders/UI/Default.glsl is "UI/Default".
//
// The file form (GLSL ES 3.00): a line "#pragma vertex" starts the vertex stage, a line
// "#pragma fragment" the fragment stage. Without a vertex stage the standard one is used; a
// stage without a "#version" line gets "#version 300 es" and "precision highp float;" in front.
// The standard vertex stage reads the attributes a_position (vec3), a_color (vec4) and a_uv
// (vec2), multiplies by the uniform _MVP and hands v_uv and v_color to the fragment stage.
#include <string>
#include <string_view>

namespace engine {

struct ShaderSource {
    std::string vertex;
    std::string fragment;
};

// Splits a shader file into its stages (see above). Throws std::runtime_error when it holds no
// fragment stage.
ShaderSource parseShaderFile(std::string_view text);

extern const char* const kStandardVertexStage;

// `stage` as the compiler gets it: with the version and precision lines when it has none.
std::string completeStage(std::string_view stage);

}  // namespace engine
