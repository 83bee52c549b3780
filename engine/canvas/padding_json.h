#pragma once
// A layout group's padding in scene and template files: {left, right, top, bottom}, any of them
// left out keeping its value, or one number for all four.
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/canvas/layout.h"

namespace engine::canvas {

inline void to_json(nlohmann::json& j, const Padding& p) {
    j = {{"left", p.left}, {"right", p.right}, {"top", p.top}, {"bottom", p.bottom}};
}
inline void from_json(const nlohmann::json& j, Padding& p) {
    if (j.is_number_integer()) {
        p.left = p.right = p.top = p.bottom = j.get<int>();
        return;
    }
    if (!j.is_object()) throw std::invalid_argument("padding: expected {left, right, top, bottom}");
    p.left = j.value("left", p.left);
    p.right = j.value("right", p.right);
    p.top = j.value("top", p.top);
    p.bottom = j.value("bottom", p.bottom);
}

}  // namespace engine::canvas
