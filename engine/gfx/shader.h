#pragma once
// A compiled shader program, registered by name on its device. A shader whose sources failed
// to compile or link is kept as unsupported, so that lookups and materials still work and the
// callers take their fallback roads.
#include <memory>
#include <string>
#include <vector>

#include "engine/gfx/property.h"
#include "engine/gfx/types.h"

namespace engine {

struct DeviceShared;

class Shader {
  public:
    virtual ~Shader() = default;
    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;

    const std::string& name() const { return name_; }
    // Compiled and linked, and not switched off by the device's capabilities.
    bool supported() const;
    bool compiled() const { return compiled_; }
    // The compiler's or linker's message when it failed.
    const std::string& infoLog() const { return infoLog_; }
    // The uniforms the program declares (samplers included), by property id.
    const std::vector<PropertyId>& uniforms() const { return uniforms_; }
    bool declares(PropertyId id) const;

  protected:
    Shader(std::shared_ptr<DeviceShared> device, std::string name)
        : device_(std::move(device)), name_(std::move(name)) {}

    std::shared_ptr<DeviceShared> device_;
    std::string name_;
    bool compiled_ = false;
    std::string infoLog_;
    std::vector<PropertyId> uniforms_;
};

}  // namespace engine
