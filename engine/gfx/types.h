#pragma once
// The small value types of the graphics layer: sampling modes, the vertex every drawn mesh is
// made of, and the device's switches and counters.
#include <array>
#include <cstdint>
#include <set>
#include <string>

#include "engine/core/enum_names.h"

namespace engine {

enum class TextureFilter { Point, Bilinear };
constexpr EnumNames<TextureFilter, 2> enumNames(TextureFilter) {
    return {"FilterMode",
            {{{"Point", TextureFilter::Point}, {"Bilinear", TextureFilter::Bilinear}}}};
}
enum class TextureWrap { Clamp, Repeat };
constexpr EnumNames<TextureWrap, 2> enumNames(TextureWrap) {
    return {"WrapMode", {{{"Clamp", TextureWrap::Clamp}, {"Repeat", TextureWrap::Repeat}}}};
}

// Four floats: a colour (r, g, b, a) or a vector (x, y, z, w).
using Float4 = std::array<float, 4>;
// A 4x4 matrix, column-major as GLSL reads it.
using Float16 = std::array<float, 16>;

inline constexpr Float16 kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// One vertex of every mesh the device draws: sprites, meshes, passes and the canvas alike.
// Texture coordinates have v = 0 at the bottom row of a texture.
struct Vertex {
    float x = 0, y = 0, z = 0;
    std::uint8_t r = 255, g = 255, b = 255, a = 255;
    float u = 0, v = 0;
};
static_assert(sizeof(Vertex) == 24, "the vertex layout is read by the shaders as is");

// What a device reports it can do. Tests and the player turn features off here so that the
// effects and widgets take the roads they would take on a weaker phone.
struct Capabilities {
    bool renderTargets = true;
    bool imageEffects = true;
    // Shaders by name that report themselves unsupported whatever their compile result.
    std::set<std::string, std::less<>> unsupportedShaders;
};

// Counted since the last Device::beginFrame.
struct DeviceStats {
    int drawCalls = 0;
    int passes = 0;
    int vertices = 0;
    int triangles = 0;
    int targetSwitches = 0;
};

}  // namespace engine
