/*
 * Keeps shader values in two parallel vectors indexed by property id: one holds the values, the
 * other marks which were set. Setters go through slot(), which grows both and marks the entry,
 * while getters use find() and give zeros for a name that was not set.
 */
#include "engine/gfx/global_values.h"

#include <algorithm>

namespace engine {

// The id must not be negative, and the reference lasts only until a later call grows the table.
// With 12 names known, id 5 grows an empty table to 12 entries, not 6.
ShaderValue& GlobalValues::slot(PropertyId id) {
    if (std::size_t(id) >= values_.size()) {
        // Room for every name known now, so a frame that sets the same names again never grows
        // the table.
        std::size_t n = std::max<std::size_t>(std::size_t(id) + 1, std::size_t(propertyCount()));
        values_.resize(n);
        set_.resize(n, 0);
    }
    set_[std::size_t(id)] = 1;
    return values_[std::size_t(id)];
}

void GlobalValues::setFour(PropertyId id, const Float4& v, ShaderValueKind kind) {
    auto& s = slot(id);
    s.kind = kind;
    for (std::size_t i = 0; i < 4; ++i) s.data[i] = v[i];
}

void GlobalValues::setMatrix(std::string_view name, const Matrix4x4& m) {
    auto& s = slot(propertyId(name));
    s.kind = ShaderValueKind::Matrix;
    s.data = m.m;
}

void GlobalValues::setTexture(std::string_view name, std::shared_ptr<Texture> t) {
    auto& s = slot(propertyId(name));
    s.kind = ShaderValueKind::Texture;
    s.texture = std::move(t);
}

// The stored kind is not checked, so a colour read as a float gives its red channel.
float GlobalValues::getFloat(std::string_view name) const {
    auto* v = find(propertyId(name));
    return v ? v->data[0] : 0.0f;
}

Vector4 GlobalValues::getVector(std::string_view name) const {
    auto* v = find(propertyId(name));
    if (!v) return {};
    return {v->data[0], v->data[1], v->data[2], v->data[3]};
}

Color GlobalValues::getColor(std::string_view name) const {
    auto* v = find(propertyId(name));
    if (!v) return {0, 0, 0, 0};
    return {v->data[0], v->data[1], v->data[2], v->data[3]};
}

void GlobalValues::clear() {
    values_.clear();
    set_.clear();
}

}  // namespace engine
