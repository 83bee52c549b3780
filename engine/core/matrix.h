#pragma once
// Rotations and 4x4 matrices for the scene and the renderer.
//
// Conventions, fixed once here: angles are in degrees; a matrix is stored column-major (m[col * 4
// + row]), the layout glUniformMatrix4fv takes without transposing; matrices act on column
// vectors, so (A * B) * p applies B first. Projections map to OpenGL's clip space (x, y, z in
// -1..1 after the divide, the camera looking down -z).
//
// In JSON a quaternion is {"x", "y", "z", "w"}, [x, y, z, w], or {"euler": [x, y, z]} in
// degrees; a matrix is an array of 16 numbers in the storage order above.
#include <array>
#include <optional>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/math.h"

namespace engine {

struct Quaternion {
    float x = 0, y = 0, z = 0, w = 1;

    friend bool operator==(const Quaternion&, const Quaternion&) = default;
    static constexpr Quaternion identity() { return {0, 0, 0, 1}; }
    // A turn of `degrees` about `axis` (any length but zero), counter-clockwise looking down
    // the axis towards the origin.
    static Quaternion angleAxis(float degrees, Vector3 axis);
    // Turns about z, then x, then y: the order in which scene files and editors give angles.
    static Quaternion euler(Vector3 degrees);

    // The rotation of b followed by the rotation of a.
    friend Quaternion operator*(const Quaternion& a, const Quaternion& b);
    friend Vector3 operator*(const Quaternion& q, Vector3 v);
    Quaternion normalized() const;
    // The opposite turn of a unit quaternion.
    Quaternion inverse() const { return {-x, -y, -z, w}; }
};

struct Matrix4x4 {
    std::array<float, 16> m{};

    friend bool operator==(const Matrix4x4&, const Matrix4x4&) = default;
    float& at(int row, int col) { return m[std::size_t(col * 4 + row)]; }
    float at(int row, int col) const { return m[std::size_t(col * 4 + row)]; }
    const float* data() const { return m.data(); }

    static Matrix4x4 identity();
    static Matrix4x4 translate(Vector3 t);
    static Matrix4x4 scale(Vector3 s);
    static Matrix4x4 rotate(const Quaternion& q);
    // Scale, then rotate, then translate: a transform's local matrix.
    static Matrix4x4 trs(Vector3 t, const Quaternion& r, Vector3 s);
    static Matrix4x4 ortho(float left, float right, float bottom, float top, float zNear,
                           float zFar);
    // `fovY` is the full vertical field of view; `aspect` is width over height.
    static Matrix4x4 perspective(float fovY, float aspect, float zNear, float zFar);

    friend Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b);
    friend Vector4 operator*(const Matrix4x4& a, Vector4 v);
    // A point through the full matrix, divided by the resulting w (projections).
    Vector3 multiplyPoint(Vector3 p) const;
    // A point through an affine matrix (no divide): cheaper, for transforms.
    Vector3 multiplyPoint3x4(Vector3 p) const;
    // A direction: the translation does not apply.
    Vector3 multiplyVector(Vector3 v) const;
    Matrix4x4 transposed() const;
    // nullopt for a singular matrix (a zero scale, a degenerate projection).
    std::optional<Matrix4x4> inverse() const;
};

void to_json(nlohmann::json& j, const Quaternion& q);
void from_json(const nlohmann::json& j, Quaternion& q);
void to_json(nlohmann::json& j, const Matrix4x4& m);
void from_json(const nlohmann::json& j, Matrix4x4& m);

}  // namespace engine
