/*
 * Provides plain value types for positions, colours and areas, and a matrix that moves points
 * between coordinate spaces. Operators return new values, and the compound ones are built on them.
 * Matrix4x4::TRS builds a transform, operator* chains several, MultiplyPoint and MultiplyVector
 * apply one, and InverseAffine undoes it. The matrix code treats vectors as columns, so
 * translation sits in the last column and the right-hand factor acts first.
 */
#pragma once
// Small value types of the engine: vectors, integer vectors, colours, rects and
// the affine matrix the transforms compose.
#include <cmath>
#include <cstdint>

namespace platform {

struct Vector2 {
    float x = 0, y = 0;
    // Compares exactly, without a tolerance, so results of different calculations may differ in
    // the last bit; a NaN component makes a vector unequal even to itself.
    bool operator==(const Vector2&) const = default;
    Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
    Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
    Vector2 operator*(float s) const { return {x * s, y * s}; }
    Vector2 operator/(float s) const { return {x / s, y / s}; }
    Vector2 operator-() const { return {-x, -y}; }
    Vector2& operator+=(Vector2 o) { return *this = *this + o; }
    Vector2& operator-=(Vector2 o) { return *this = *this - o; }
    // The squares are formed in float, so components beyond about 1.8e19 overflow to infinity
    // although the length itself would fit. (3, 4) gives 5.
    float Magnitude() const { return std::sqrt(x * x + y * y); }
    static constexpr Vector2 Zero() { return {0, 0}; }
    static constexpr Vector2 One() { return {1, 1}; }
};

struct Vector3 {
    float x = 0, y = 0, z = 0;
    bool operator==(const Vector3&) const = default;
    Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vector3 operator-() const { return {-x, -y, -z}; }
    Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vector3& operator+=(Vector3 o) { return *this = *this + o; }
    Vector3& operator-=(Vector3 o) { return *this = *this - o; }
    // Component-wise product.
    static Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    // t is not clamped: from 0 to 10, a t of 0.5 gives 5 and a t of 2 gives 20. At t = 1 rounding
    // can leave the result slightly off b.
    static Vector3 Lerp(Vector3 a, Vector3 b, float t) { return a + (b - a) * t; }
    float Magnitude() const { return std::sqrt(x * x + y * y + z * z); }
    static float Distance(Vector3 a, Vector3 b) { return (a - b).Magnitude(); }
    static constexpr Vector3 Zero() { return {0, 0, 0}; }
    static constexpr Vector3 One() { return {1, 1, 1}; }
};

// Sums and differences must fit in 32 bits, since signed overflow is undefined.
struct Vector2Int {
    std::int32_t x = 0, y = 0;
    bool operator==(const Vector2Int&) const = default;
    Vector2Int operator+(Vector2Int o) const { return {x + o.x, y + o.y}; }
    Vector2Int operator-(Vector2Int o) const { return {x - o.x, y - o.y}; }
};

// Colour with float channels 0..1.
struct Color {
    // The default is fully transparent, the same as Clear(); Black() differs in having alpha 1.
    float r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Color&) const = default;
    // Results are not clamped, and alpha is treated like the other channels: White() + White() has
    // 2 in all four.
    Color operator+(Color o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
    Color operator-(Color o) const { return {r - o.r, g - o.g, b - o.b, a - o.a}; }
    Color operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
    // Channel-wise product (tinting).
    Color operator*(Color o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
};

// Colour with byte channels.
struct Color32 {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Color32&) const = default;
};

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Rect&) const = default;
    bool Contains(Vector2 p) const {
        // The left and top-of-range tests differ on purpose from each other in strictness: x
        // itself is inside, x + width is not. With x = 0 and width = 10, 0 matches and 10 does
        // not, so rects that meet at an edge do not both claim it. A zero or negative size
        // contains nothing.
        return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height;
    }
};

// Row-major 4x4 matrix for affine transforms (translation, rotation, scale).
struct Matrix4x4 {
    // Indexed as m[row][column]. The default is the identity, which Identity() relies on.
    float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

    bool operator==(const Matrix4x4&) const = default;

    static Matrix4x4 Identity() { return {}; }

    // The product applies o first and then this matrix, so a parent's matrix goes on the left of
    // its child's. Swapping the factors generally changes the result.
    Matrix4x4 operator*(const Matrix4x4& o) const {
        Matrix4x4 r;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) {
                float v = 0;
                for (int k = 0; k < 4; ++k) v += m[i][k] * o.m[k][j];
                r.m[i][j] = v;
            }
        return r;
    }

    // Takes the fourth coordinate as 1, so the translation is added. The bottom row is ignored and
    // nothing is divided by it, which suits affine matrices but not projections.
    Vector3 MultiplyPoint(Vector3 p) const {
        return {m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + m[0][3],
                m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + m[1][3],
                m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z + m[2][3]};
    }

    // Leaves the translation out, as fits directions and offsets; InverseAffine depends on that.
    Vector3 MultiplyVector(Vector3 v) const {
        return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z,
                m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
                m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
    }

    // Translation * rotation * scale; the rotation is given as Euler angles in
    // degrees, applied about z first, then x, then y.
    static Matrix4x4 TRS(Vector3 t, Vector3 eulerDegrees, Vector3 s) {
        constexpr float kDeg = 3.14159265358979323846f / 180.0f;
        const float cx = std::cos(eulerDegrees.x * kDeg), sx = std::sin(eulerDegrees.x * kDeg);
        const float cy = std::cos(eulerDegrees.y * kDeg), sy = std::sin(eulerDegrees.y * kDeg);
        const float cz = std::cos(eulerDegrees.z * kDeg), sz = std::sin(eulerDegrees.z * kDeg);
        // R = Ry * Rx * Rz
        const float r00 = cy * cz + sy * sx * sz, r01 = -cy * sz + sy * sx * cz, r02 = sy * cx;
        const float r10 = cx * sz, r11 = cx * cz, r12 = -sx;
        const float r20 = -sy * cz + cy * sx * sz, r21 = sy * sz + cy * sx * cz, r22 = cy * cx;
        Matrix4x4 r;
        // Scale is applied before rotation, so each of its factors multiplies a whole column. With
        // t = (5, 0, 0), 90 degrees about z and a scale of 2, the point (1, 0, 0) becomes (2, 0,
        // 0), then (0, 2, 0), then (5, 2, 0), apart from rounding.
        r.m[0][0] = r00 * s.x, r.m[0][1] = r01 * s.y, r.m[0][2] = r02 * s.z, r.m[0][3] = t.x;
        r.m[1][0] = r10 * s.x, r.m[1][1] = r11 * s.y, r.m[1][2] = r12 * s.z, r.m[1][3] = t.y;
        r.m[2][0] = r20 * s.x, r.m[2][1] = r21 * s.y, r.m[2][2] = r22 * s.z, r.m[2][3] = t.z;
        return r;
    }

    // Inverse of an affine matrix; a singular one (a zero scale) inverts to the
    // identity rather than to infinities.
    Matrix4x4 InverseAffine() const {
        const float a = m[0][0], b = m[0][1], c = m[0][2];
        const float d = m[1][0], e = m[1][1], f = m[1][2];
        const float g = m[2][0], h = m[2][1], i = m[2][2];
        // Cofactors of the first row; they give the determinant here and become the first column
        // of the inverse below.
        const float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
        const float det = a * A + b * B + c * C;
        // Only an exact zero, an infinity or a NaN is caught; a tiny determinant is still
        // inverted. A caller cannot tell this fallback from the true inverse of an identity
        // matrix.
        if (det == 0 || !std::isfinite(det)) return Identity();
        const float inv = 1.0f / det;
        Matrix4x4 r;
        r.m[0][0] = A * inv, r.m[0][1] = -(b * i - c * h) * inv, r.m[0][2] = (b * f - c * e) * inv;
        r.m[1][0] = B * inv, r.m[1][1] = (a * i - c * g) * inv, r.m[1][2] = -(a * f - c * d) * inv;
        r.m[2][0] = C * inv, r.m[2][1] = -(a * h - b * g) * inv, r.m[2][2] = (a * e - b * d) * inv;
        const Vector3 t{m[0][3], m[1][3], m[2][3]};
        // The 3x3 part must be filled in first, because the new translation is the old one passed
        // through it and negated. For a scale of 2 and a translation of 4 along x, the inverse has
        // 0.5 and -2: 10 goes back to 3, and 3 * 2 + 4 is 10.
        const Vector3 it = r.MultiplyVector(t);
        r.m[0][3] = -it.x, r.m[1][3] = -it.y, r.m[2][3] = -it.z;
        return r;
    }
};

}  // namespace platform

// The engine's own spelling of these names, which its callers use.
namespace platform::engine {
using platform::Color;
using platform::Color32;
using platform::Matrix4x4;
using platform::Rect;
using platform::Vector2;
using platform::Vector2Int;
using platform::Vector3;
}  // namespace platform::engine
