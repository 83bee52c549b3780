#pragma once
// A shader and the values a draw gives its uniforms, by name. A value whose name the shader
// does not declare is kept (and read back) but never uploaded. Copying a material copies its
// values; textures are shared, not duplicated.
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/matrix.h"
#include "engine/gfx/shader.h"
#include "engine/gfx/shader_value.h"

namespace engine {

class Material {
  public:
    explicit Material(std::shared_ptr<Shader> shader);

    const std::shared_ptr<Shader>& shader() const { return shader_; }
    void setShader(std::shared_ptr<Shader> shader);

    void setFloat(std::string_view name, float v) {
        set(propertyId(name), ShaderValue::ofFloat(v));
    }
    void setVector(std::string_view name, const Vector4& v) {
        set(propertyId(name), ShaderValue::ofFour(ShaderValueKind::Vector, {v.x, v.y, v.z, v.w}));
    }
    void setColor(std::string_view name, const Color& c) {
        set(propertyId(name), ShaderValue::ofFour(ShaderValueKind::Color, {c.r, c.g, c.b, c.a}));
    }
    void setMatrix(std::string_view name, const Matrix4x4& m) {
        set(propertyId(name), ShaderValue::ofMatrix(m.m));
    }
    void setTexture(std::string_view name, std::shared_ptr<Texture> t) {
        set(propertyId(name), ShaderValue::ofTexture(std::move(t)));
    }
    void set(PropertyId id, ShaderValue v);

    // Absent names read as zero (a texture as none).
    float getFloat(std::string_view name) const;
    Vector4 getVector(std::string_view name) const;
    Color getColor(std::string_view name) const;
    Matrix4x4 getMatrix(std::string_view name) const;
    std::shared_ptr<Texture> getTexture(std::string_view name) const;
    bool has(std::string_view name) const;

    const ShaderValue* find(PropertyId id) const {
        for (auto& [k, v] : values_)
            if (k == id) return &v;
        return nullptr;
    }
    const std::vector<std::pair<PropertyId, ShaderValue>>& values() const { return values_; }

  private:
    const ShaderValue* findName(std::string_view name) const;

    std::shared_ptr<Shader> shader_;
    // Few values per material: a flat list beats a map on every draw.
    std::vector<std::pair<PropertyId, ShaderValue>> values_;
};

}  // namespace engine
