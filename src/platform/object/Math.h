#pragma once
// Small value types shared by the whole engine. 2D game, 3D-shaped values so the
// game code can say (x, y, 0) the way its designers think about it.
#include <cmath>

namespace sky {

constexpr float kDegToRad = 3.14159265358979323846f / 180.0f;

struct Vec2 {
    float x = 0, y = 0;
};

// A turn as its cosine and sine, so the many places that turn points need no trigonometry.
struct Turn {
    float cos = 1, sin = 0;
    Turn inverse() const { return {cos, -sin}; }
};

// Turns a point about the origin, counter-clockwise: the one rotation every transform, hit
// test and bound in the engine goes through.
inline Vec2 rotate(Vec2 v, Turn t) { return {v.x * t.cos - v.y * t.sin, v.x * t.sin + v.y * t.cos}; }

struct Vec3 {
    float x = 0, y = 0, z = 0;
    friend Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
    friend Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
    friend Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
    friend bool operator==(Vec3, Vec3) = default;
};

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    friend bool operator==(Color, Color) = default;
};

// Rotation as a quaternion: the screen only shows the angle about z, but a shake may hand
// us four freely offset components, which we keep as given.
struct Quat {
    float x = 0, y = 0, z = 0, w = 1;
    static Quat fromZDegrees(float degrees) {
        // Both at once: the desktop's compiler already merges the pair into one sincosf, the
        // browser's does not, and its two separate calls cost it twice the desktop's time.
        // The same C library routine either way, so the figures match sinf's and cosf's.
        float half = degrees * kDegToRad * 0.5f, s = 0, c = 1;
        sincosf(half, &s, &c);
        return {0, 0, s, c};
    }
    // Angle about z in degrees, in (-180, 180]; the quaternion need not be normalised.
    float zDegrees() const { return 2.0f * std::atan2(z, w) / kDegToRad; }
    // The same angle about z as a turn, straight from the quaternion (the double-angle
    // formulas), without the arctangent and back.
    Turn zTurn() const {
        float n = z * z + w * w;
        if (n == 0) return {};
        return {(w * w - z * z) / n, 2 * z * w / n};
    }
    // Hamilton product: a turn by b, then by a.
    friend Quat operator*(Quat a, Quat b) {
        return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
    }
    friend bool operator==(Quat, Quat) = default;
};

// Axis-aligned rectangle in world units.
struct Bounds {
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    float width() const { return maxX - minX; }
    float height() const { return maxY - minY; }
    bool overlaps(const Bounds& o) const { return maxX > o.minX && minX < o.maxX && maxY > o.minY && minY < o.maxY; }
};

}  // namespace sky
