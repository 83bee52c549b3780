#pragma once
// Shader values every program reads: a uniform that a draw's material does not set takes the
// global value of its name, when there is one. Kept in a table indexed by property id, so
// setting a value by a name used before allocates nothing (a frame sets a dozen of them).
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/matrix.h"
#include "engine/gfx/property.h"
#include "engine/gfx/shader_value.h"

namespace engine {

class GlobalValues {
  public:
    void setFloat(std::string_view name, float v) {
        setFour(propertyId(name), {v, 0, 0, 0}, ShaderValueKind::Float);
    }
    void setVector(std::string_view name, const Vector4& v) {
        setFour(propertyId(name), {v.x, v.y, v.z, v.w}, ShaderValueKind::Vector);
    }
    void setColor(std::string_view name, const Color& c) {
        setFour(propertyId(name), {c.r, c.g, c.b, c.a}, ShaderValueKind::Color);
    }
    void setMatrix(std::string_view name, const Matrix4x4& m);
    void setTexture(std::string_view name, std::shared_ptr<Texture> t);

    float getFloat(std::string_view name) const;
    Vector4 getVector(std::string_view name) const;
    Color getColor(std::string_view name) const;

    const ShaderValue* find(PropertyId id) const {
        return id >= 0 && std::size_t(id) < set_.size() && set_[std::size_t(id)]
                   ? &values_[std::size_t(id)]
                   : nullptr;
    }
    void clear();

  private:
    void setFour(PropertyId id, const Float4& v, ShaderValueKind kind);
    ShaderValue& slot(PropertyId id);

    std::vector<ShaderValue> values_;
    std::vector<char> set_;
};

}  // namespace engine
