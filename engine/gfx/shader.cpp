/*
 * Answers whether a shader can be used now, which ends once its device is gone, and which uniforms
 * it has.
 */
#include "engine/gfx/shader.h"

#include <algorithm>

#include "engine/gfx/device_shared.h"

namespace engine {

bool Shader::supported() const {
    if (!compiled_ || !device_->alive) return false;
    return device_->capabilities.unsupportedShaders.count(name_) == 0;
}

bool Shader::declares(PropertyId id) const {
    return std::find(uniforms_.begin(), uniforms_.end(), id) != uniforms_.end();
}

}  // namespace engine
