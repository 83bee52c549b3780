/*
 * Builds rotations and 4x4 matrices and applies them to points and directions. Angles in degrees
 * become quaternions, rotate turns a quaternion into a matrix, and trs adds scale and translation
 * to that matrix in place. The multiply methods all go through the Vector4 product and differ in
 * the w they supply and in whether they divide by the result. The rotation formulas expect unit
 * quaternions and do not normalise their input.
 */
#include "engine/core/matrix.h"

#include <cmath>
#include <numbers>

namespace engine {

namespace {
constexpr float kRadians = std::numbers::pi_v<float> / 180.0f;
}

// --- quaternions --------------------------------------------------------------------------

Quaternion Quaternion::angleAxis(float degrees, Vector3 axis) {
    Vector3 n = axis.normalized();
    // A quaternion holds half the angle because rotating a vector applies it twice. A turn of 90
    // about z gives (0, 0, 0.707, 0.707).
    float half = degrees * kRadians / 2;
    float s = std::sin(half);
    return {n.x * s, n.y * s, n.z * s, std::cos(half)};
}

// The rightmost factor acts first, so reordering these factors gives a different rotation for the
// same angles.
Quaternion Quaternion::euler(Vector3 degrees) {
    return angleAxis(degrees.y, {0, 1, 0}) * angleAxis(degrees.x, {1, 0, 0}) *
           angleAxis(degrees.z, {0, 0, 1});
}

// The order of the operands matters: the cross terms change sign when a and b are swapped.
Quaternion operator*(const Quaternion& a, const Quaternion& b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
            a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

Vector3 operator*(const Quaternion& q, Vector3 v) {
    // v + 2w(u x v) + 2u x (u x v), with u the vector part: no full product needed.
    Vector3 u{q.x, q.y, q.z};
    // With 90 degrees about z and v = (1, 0, 0), t is (0, 1.414, 0); t * w adds (0, 1, 0) and the
    // last cross product adds (-1, 0, 0), leaving (0, 1, 0).
    Vector3 t = Vector3::cross(u, v) * 2.0f;
    return v + t * q.w + Vector3::cross(u, t);
}

Quaternion Quaternion::normalized() const {
    float n = std::sqrt(x * x + y * y + z * z + w * w);
    // A zero quaternion has no direction to keep, so it becomes no rotation instead of dividing by
    // zero.
    if (n <= 0) return identity();
    return {x / n, y / n, z / n, w / n};
}

// --- matrices -----------------------------------------------------------------------------

Matrix4x4 Matrix4x4::identity() {
    Matrix4x4 r;
    for (int i = 0; i < 4; ++i) r.at(i, i) = 1;
    return r;
}

Matrix4x4 Matrix4x4::translate(Vector3 t) {
    Matrix4x4 r = identity();
    r.at(0, 3) = t.x;
    r.at(1, 3) = t.y;
    r.at(2, 3) = t.z;
    return r;
}

Matrix4x4 Matrix4x4::scale(Vector3 s) {
    Matrix4x4 r;
    r.at(0, 0) = s.x;
    r.at(1, 1) = s.y;
    r.at(2, 2) = s.z;
    r.at(3, 3) = 1;
    return r;
}

// Each column is where an axis ends up. For 90 degrees about z, at(0, 0) is 0 and at(1, 0) is 1,
// so x turns into y.
Matrix4x4 Matrix4x4::rotate(const Quaternion& q) {
    float x = q.x, y = q.y, z = q.z, w = q.w;
    Matrix4x4 r = identity();
    r.at(0, 0) = 1 - 2 * (y * y + z * z);
    r.at(0, 1) = 2 * (x * y - z * w);
    r.at(0, 2) = 2 * (x * z + y * w);
    r.at(1, 0) = 2 * (x * y + z * w);
    r.at(1, 1) = 1 - 2 * (x * x + z * z);
    r.at(1, 2) = 2 * (y * z - x * w);
    r.at(2, 0) = 2 * (x * z - y * w);
    r.at(2, 1) = 2 * (y * z + x * w);
    r.at(2, 2) = 1 - 2 * (x * x + y * y);
    return r;
}

Matrix4x4 Matrix4x4::trs(Vector3 t, const Quaternion& r, Vector3 s) {
    Matrix4x4 m = rotate(r);
    // Scaling the columns equals rotate(r) * scale(s) without a full product; scaling the rows
    // would apply the scale after the rotation. The bottom row stays 0, 0, 0, 1, which
    // multiplyPoint3x4 relies on.
    for (int row = 0; row < 3; ++row) {
        m.at(row, 0) *= s.x;
        m.at(row, 1) *= s.y;
        m.at(row, 2) *= s.z;
    }
    m.at(0, 3) = t.x;
    m.at(1, 3) = t.y;
    m.at(2, 3) = t.z;
    return m;
}

Matrix4x4 Matrix4x4::ortho(float left, float right, float bottom, float top, float zNear,
                           float zFar) {
    // Opposite bounds must differ, or these divide by zero. With left 0 and right 800, x = 800
    // gives 2 - 1 = 1 and x = 0 gives -1. The z scale is negative because the view looks down -z,
    // so z = -zNear maps to -1.
    Matrix4x4 r = identity();
    r.at(0, 0) = 2 / (right - left);
    r.at(1, 1) = 2 / (top - bottom);
    r.at(2, 2) = -2 / (zFar - zNear);
    r.at(0, 3) = -(right + left) / (right - left);
    r.at(1, 3) = -(top + bottom) / (top - bottom);
    r.at(2, 3) = -(zFar + zNear) / (zFar - zNear);
    return r;
}

Matrix4x4 Matrix4x4::perspective(float fovY, float aspect, float zNear, float zFar) {
    // At 90 degrees f is 1, so a point as high as it is far away lands on the top edge.
    float f = 1 / std::tan(fovY * kRadians / 2);
    Matrix4x4 r;
    r.at(0, 0) = f / aspect;
    r.at(1, 1) = f;
    // With zNear 1 and zFar 3 these two are -2 and -3: z = -1 gives -1 over w = 1, and z = -3
    // gives 3 over w = 3, so depth runs from -1 to 1.
    r.at(2, 2) = (zFar + zNear) / (zNear - zFar);
    r.at(2, 3) = 2 * zFar * zNear / (zNear - zFar);
    // Sets w to -z, the distance ahead, for the later divide. The matrix starts from zeros because
    // an identity would add 1 to that w.
    r.at(3, 2) = -1;
    return r;
}

Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b) {
    Matrix4x4 r;
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += a.at(row, k) * b.at(k, c);
            r.at(row, c) = s;
        }
    return r;
}

Vector4 operator*(const Matrix4x4& a, Vector4 v) {
    auto row = [&](int i) {
        return a.at(i, 0) * v.x + a.at(i, 1) * v.y + a.at(i, 2) * v.z + a.at(i, 3) * v.w;
    };
    return {row(0), row(1), row(2), row(3)};
}

Vector3 Matrix4x4::multiplyPoint(Vector3 p) const {
    Vector4 h = *this * Vector4{p.x, p.y, p.z, 1};
    // Under a perspective matrix w is 0 for a point in the camera's own plane, and the result is
    // then not finite.
    return {h.x / h.w, h.y / h.w, h.z / h.w};
}

Vector3 Matrix4x4::multiplyPoint3x4(Vector3 p) const {
    Vector4 h = *this * Vector4{p.x, p.y, p.z, 1};
    return {h.x, h.y, h.z};
}

Vector3 Matrix4x4::multiplyVector(Vector3 v) const {
    // A w of 0 cancels the translation column.
    Vector4 h = *this * Vector4{v.x, v.y, v.z, 0};
    return {h.x, h.y, h.z};
}

Matrix4x4 Matrix4x4::transposed() const {
    Matrix4x4 r;
    for (int row = 0; row < 4; ++row)
        for (int c = 0; c < 4; ++c) r.at(c, row) = at(row, c);
    return r;
}

std::optional<Matrix4x4> Matrix4x4::inverse() const {
    // Cofactor expansion through the 2x2 minors of the upper and lower row pairs.
    auto a = [this](int r, int c) { return at(r, c); };
    // The s values are minors of rows 0 and 1, the c values of rows 2 and 3. In the determinant
    // each pair covers all four columns, so the indices add up to 5: s0 uses columns 0 and 1, c5
    // columns 2 and 3.
    float s0 = a(0, 0) * a(1, 1) - a(1, 0) * a(0, 1);
    float s1 = a(0, 0) * a(1, 2) - a(1, 0) * a(0, 2);
    float s2 = a(0, 0) * a(1, 3) - a(1, 0) * a(0, 3);
    float s3 = a(0, 1) * a(1, 2) - a(1, 1) * a(0, 2);
    float s4 = a(0, 1) * a(1, 3) - a(1, 1) * a(0, 3);
    float s5 = a(0, 2) * a(1, 3) - a(1, 2) * a(0, 3);
    float c5 = a(2, 2) * a(3, 3) - a(3, 2) * a(2, 3);
    float c4 = a(2, 1) * a(3, 3) - a(3, 1) * a(2, 3);
    float c3 = a(2, 1) * a(3, 2) - a(3, 1) * a(2, 2);
    float c2 = a(2, 0) * a(3, 3) - a(3, 0) * a(2, 3);
    float c1 = a(2, 0) * a(3, 2) - a(3, 0) * a(2, 2);
    float c0 = a(2, 0) * a(3, 1) - a(3, 0) * a(2, 1);
    float det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
    // Compared with exact zero because a small determinant can be valid: a uniform scale of 0.001
    // has about 1e-9. Overflow and non-finite input also end here.
    if (det == 0 || !std::isfinite(det)) return std::nullopt;
    float k = 1 / det;
    Matrix4x4 r;
    // In every row the first two columns use the c minors and the last two the s minors; the signs
    // alternate like a chessboard.
    r.at(0, 0) = (a(1, 1) * c5 - a(1, 2) * c4 + a(1, 3) * c3) * k;
    r.at(0, 1) = (-a(0, 1) * c5 + a(0, 2) * c4 - a(0, 3) * c3) * k;
    r.at(0, 2) = (a(3, 1) * s5 - a(3, 2) * s4 + a(3, 3) * s3) * k;
    r.at(0, 3) = (-a(2, 1) * s5 + a(2, 2) * s4 - a(2, 3) * s3) * k;
    r.at(1, 0) = (-a(1, 0) * c5 + a(1, 2) * c2 - a(1, 3) * c1) * k;
    r.at(1, 1) = (a(0, 0) * c5 - a(0, 2) * c2 + a(0, 3) * c1) * k;
    r.at(1, 2) = (-a(3, 0) * s5 + a(3, 2) * s2 - a(3, 3) * s1) * k;
    r.at(1, 3) = (a(2, 0) * s5 - a(2, 2) * s2 + a(2, 3) * s1) * k;
    r.at(2, 0) = (a(1, 0) * c4 - a(1, 1) * c2 + a(1, 3) * c0) * k;
    r.at(2, 1) = (-a(0, 0) * c4 + a(0, 1) * c2 - a(0, 3) * c0) * k;
    r.at(2, 2) = (a(3, 0) * s4 - a(3, 1) * s2 + a(3, 3) * s0) * k;
    r.at(2, 3) = (-a(2, 0) * s4 + a(2, 1) * s2 - a(2, 3) * s0) * k;
    r.at(3, 0) = (-a(1, 0) * c3 + a(1, 1) * c1 - a(1, 2) * c0) * k;
    r.at(3, 1) = (a(0, 0) * c3 - a(0, 1) * c1 + a(0, 2) * c0) * k;
    r.at(3, 2) = (-a(3, 0) * s3 + a(3, 1) * s1 - a(3, 2) * s0) * k;
    r.at(3, 3) = (a(2, 0) * s3 - a(2, 1) * s1 + a(2, 2) * s0) * k;
    return r;
}

}  // namespace engine
