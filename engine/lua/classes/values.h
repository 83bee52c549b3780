#pragma once
// The value types scripts use with the engine's classes. In scripts they are copied like
// numbers: reading a property gives a new value, assigning one stores a copy.
#include <cmath>
#include <string>

namespace engine::lua {

struct Vector2 {
    float x = 0, y = 0;
    friend bool operator==(const Vector2&, const Vector2&) = default;
    float magnitude() const { return std::sqrt(x * x + y * y); }
};

struct Vector3 {
    float x = 0, y = 0, z = 0;
    friend bool operator==(const Vector3&, const Vector3&) = default;
    float magnitude() const { return std::sqrt(x * x + y * y + z * z); }
};

struct Color {
    float r = 0, g = 0, b = 0, a = 1;
    friend bool operator==(const Color&, const Color&) = default;
};

std::string toText(const Vector2& v);
std::string toText(const Vector3& v);
std::string toText(const Color& c);

}  // namespace engine::lua
