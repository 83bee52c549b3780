#include "engine/gfx/material.h"

#include <stdexcept>

namespace engine {

Material::Material(std::shared_ptr<Shader> shader) : shader_(std::move(shader)) {
    if (!shader_) throw std::invalid_argument("a material needs a shader");
}

void Material::setShader(std::shared_ptr<Shader> shader) {
    if (!shader) throw std::invalid_argument("a material needs a shader");
    shader_ = std::move(shader);
}

void Material::set(PropertyId id, ShaderValue v) {
    for (auto& [k, old] : values_)
        if (k == id) {
            old = std::move(v);
            return;
        }
    values_.emplace_back(id, std::move(v));
}

const ShaderValue* Material::findName(std::string_view name) const {
    return find(propertyId(name));
}

float Material::getFloat(std::string_view name) const {
    auto* v = findName(name);
    return v ? v->data[0] : 0.0f;
}

Float4 Material::getVector(std::string_view name) const {
    auto* v = findName(name);
    return v ? v->four() : Float4{};
}

Float16 Material::getMatrix(std::string_view name) const {
    auto* v = findName(name);
    return v ? v->data : Float16{};
}

std::shared_ptr<Texture> Material::getTexture(std::string_view name) const {
    auto* v = findName(name);
    return v ? v->texture : nullptr;
}

bool Material::has(std::string_view name) const {
    return findName(name) != nullptr;
}

}  // namespace engine
