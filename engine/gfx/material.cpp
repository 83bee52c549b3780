/*
 * Manages a material's shader and its list of property ids with their values. The setters end in
 * set(), which replaces or appends, and reads by name go through findName() to the linear search
 * in find().
 */
#include "engine/gfx/material.h"

#include <stdexcept>

namespace engine {

Material::Material(std::shared_ptr<Shader> shader) : shader_(std::move(shader)) {
    if (!shader_) throw std::invalid_argument("a material needs a shader");
}

// Checked before the assignment, so a throw leaves the old shader in place.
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
    // Reached only for a new id, so an id is in the list at most once. Growing the list can
    // invalidate pointers that find() gave out earlier.
    values_.emplace_back(id, std::move(v));
}

const ShaderValue* Material::findName(std::string_view name) const {
    return find(propertyId(name));
}

float Material::getFloat(std::string_view name) const {
    auto* v = findName(name);
    return v ? v->data[0] : 0.0f;
}

Vector4 Material::getVector(std::string_view name) const {
    auto* v = findName(name);
    if (!v) return {};
    return {v->data[0], v->data[1], v->data[2], v->data[3]};
}

Color Material::getColor(std::string_view name) const {
    auto* v = findName(name);
    if (!v) return {0, 0, 0, 0};
    return {v->data[0], v->data[1], v->data[2], v->data[3]};
}

Matrix4x4 Material::getMatrix(std::string_view name) const {
    auto* v = findName(name);
    return v ? Matrix4x4{v->data} : Matrix4x4{};
}

std::shared_ptr<Texture> Material::getTexture(std::string_view name) const {
    auto* v = findName(name);
    return v ? v->texture : nullptr;
}

// A name set to a null texture still counts as present.
bool Material::has(std::string_view name) const {
    return findName(name) != nullptr;
}

}  // namespace engine
