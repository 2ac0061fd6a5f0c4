/*
 * Plain value types with their arithmetic, passed and returned by value and sharing no state. The
 * operators work component by component and check nothing, so a zero divisor or an integer
 * overflow is the caller's to avoid. A default-constructed value has all components at zero, which
 * for the colours also means fully transparent.
 */
#pragma once
// Small value types of the engine: vectors, integer vectors, colours, rects.
#include <cmath>
#include <cstdint>

namespace platform::engine {

struct Vector2 {
    float x = 0, y = 0;
    // Compares the floats exactly, with no tolerance, so values reached by different sums may
    // differ slightly and compare unequal. A NaN component makes a vector unequal even to itself.
    bool operator==(const Vector2&) const = default;
    Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
    Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
    Vector2 operator*(float s) const { return {x * s, y * s}; }
    Vector2 operator/(float s) const { return {x / s, y / s}; }
    float Magnitude() const { return std::sqrt(x * x + y * y); }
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
    // t is not clamped: from 0 to 10, t = 0.25 gives 2.5 and t = 1.5 runs on to 15.
    static Vector3 Lerp(Vector3 a, Vector3 b, float t) { return a + (b - a) * t; }
    float Magnitude() const { return std::sqrt(x * x + y * y + z * z); }
    static float Distance(Vector3 a, Vector3 b) { return (a - b).Magnitude(); }
    static constexpr Vector3 Zero() { return {0, 0, 0}; }
    static constexpr Vector3 One() { return {1, 1, 1}; }
};

struct Vector2Int {
    std::int32_t x = 0, y = 0;
    bool operator==(const Vector2Int&) const = default;
    Vector2Int operator+(Vector2Int o) const { return {x + o.x, y + o.y}; }
    Vector2Int operator-(Vector2Int o) const { return {x - o.x, y - o.y}; }
};

// Colour with float channels 0..1.
struct Color {
    float r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Color&) const = default;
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
    // Half-open on both axes: with x = 0 and width = 10, p.x = 0 is inside and p.x = 10 is not, so
    // rects laid side by side do not both claim their shared edge. A zero or negative size
    // contains nothing.
    bool Contains(Vector2 p) const {
        return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height;
    }
};

}  // namespace platform::engine
