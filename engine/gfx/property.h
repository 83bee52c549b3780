#pragma once
// Shader value names as small integers. Materials, global values and compiled programs keep
// ids, so a draw matches uniforms to values without comparing strings, and setting a value by
// a name seen before allocates nothing. Main thread only, like everything on the device.
#include <string>
#include <string_view>

namespace engine {

using PropertyId = int;

// The id of `name`, made on first use; the same for the life of the process.
PropertyId propertyId(std::string_view name);
const std::string& propertyName(PropertyId id);
// How many ids exist (ids are 0 .. count-1).
int propertyCount();

// The names the device itself fills in.
namespace properties {
// The model-view-projection matrix of a draw (mat4).
inline const PropertyId& mvp() {
    static const PropertyId id = propertyId("_MVP");
    return id;
}
// The texture a draw shows: a sprite's texture, a mesh's texture, a pass's input (sampler2D).
inline const PropertyId& texture() {
    static const PropertyId id = propertyId("_Texture");
    return id;
}
// (1 / width, 1 / height, width, height) of _Texture, for shaders that step by texels (vec4).
inline const PropertyId& textureSize() {
    static const PropertyId id = propertyId("_TextureSize");
    return id;
}
}  // namespace properties

}  // namespace engine
