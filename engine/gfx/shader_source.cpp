/*
 * Splits a shader text line by line into a vertex and a fragment string, falling back to the
 * standard vertex stage, and separately puts a version header in front of a stage that lacks one.
 */
#include "engine/gfx/shader_source.h"

#include <stdexcept>

namespace engine {

const char* const kStandardVertexStage = R"(
in vec3 a_position;
in vec4 a_color;
in vec2 a_uv;
uniform mat4 _MVP;
out vec2 v_uv;
out vec4 v_color;
void main() {
    v_uv = a_uv;
    v_color = a_color;
    gl_Position = _MVP * vec4(a_position, 1.0);
}
)";

namespace {

// The pragma that a line names, or empty.
std::string_view pragmaOf(std::string_view line) {
    auto first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    line.remove_prefix(first);
    if (!line.starts_with("#pragma")) return {};
    line.remove_prefix(7);
    auto b = line.find_first_not_of(" \t");
    if (b == std::string_view::npos || b == 0) return {};
    line.remove_prefix(b);
    // Stopping at '\r' lets files with CRLF line ends match; when nothing follows the name, e is
    // npos and the rest is taken.
    auto e = line.find_first_of(" \t\r");
    return line.substr(0, e);
}

}  // namespace

ShaderSource parseShaderFile(std::string_view text) {
    ShaderSource out;
    std::string* into = nullptr;
    bool sawFragment = false;
    std::size_t pos = 0;
    // The <= also handles a last line without a newline; pos then becomes size + 1 and ends the
    // loop.
    while (pos <= text.size()) {
        auto end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        auto p = pragmaOf(line);
        if (p == "vertex") {
            into = &out.vertex;
        } else if (p == "fragment") {
            into = &out.fragment;
            sawFragment = true;
        } else if (into) {
            into->append(line);
            into->push_back('\n');
        }  // lines before the first stage (a comment, a licence) belong to neither
        pos = end + 1;
    }
    if (!sawFragment) throw std::runtime_error("no \"#pragma fragment\" stage");
    bool hasVertexCode = out.vertex.find_first_not_of(" \t\r\n") != std::string::npos;
    if (!hasVertexCode) out.vertex = kStandardVertexStage;
    return out;
}

std::string completeStage(std::string_view stage) {
    auto first = stage.find_first_not_of(" \t\r\n");
    if (first != std::string_view::npos && stage.substr(first).starts_with("#version"))
        return std::string(stage);
    return "#version 300 es\nprecision highp float;\n#line 1\n" + std::string(stage);
}

}  // namespace engine
