#pragma once

#include <cmath>

// The 2D world's value records: plain values, copied freely. The solver keeps its own maths; these
// are what the engine side hands to the layer and reads back.

// float epsilon: a vector shorter than this is not normalised.
constexpr float b2FloatEpsilon = 1.1920929e-7f;

struct b2Vector
{
    float x = 0.0f;
    float y = 0.0f;

    constexpr b2Vector() = default;
    constexpr b2Vector(float inX, float inY) : x(inX), y(inY) {}

    b2Vector& operator+=(const b2Vector& v) { x += v.x; y += v.y; return *this; }
    b2Vector& operator-=(const b2Vector& v) { x -= v.x; y -= v.y; return *this; }
    b2Vector& operator*=(float s) { x *= s; y *= s; return *this; }
};

constexpr b2Vector operator+(const b2Vector& a, const b2Vector& b) { return b2Vector(a.x + b.x, a.y + b.y); }
constexpr b2Vector operator-(const b2Vector& a, const b2Vector& b) { return b2Vector(a.x - b.x, a.y - b.y); }
constexpr b2Vector operator-(const b2Vector& v) { return b2Vector(-v.x, -v.y); }
constexpr b2Vector operator*(float s, const b2Vector& v) { return b2Vector(s * v.x, s * v.y); }
constexpr bool operator==(const b2Vector& a, const b2Vector& b) { return a.x == b.x && a.y == b.y; }
constexpr bool operator!=(const b2Vector& a, const b2Vector& b) { return !(a == b); }

constexpr float b2Dot(const b2Vector& a, const b2Vector& b) { return a.x * b.x + a.y * b.y; }
// cross(a, b) = a.x b.y - a.y b.x
constexpr float b2Cross(const b2Vector& a, const b2Vector& b) { return a.x * b.y - a.y * b.x; }
inline float b2Length(const b2Vector& v) { return std::sqrt(b2Dot(v, v)); }
inline bool b2IsFinite(float value) { return std::isfinite(value); }
inline bool b2IsFinite(const b2Vector& v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// Positions, shape coordinates and sizes beyond this are refused: the solver's bounding boxes around
// them would overflow to infinity, which its checks do not survive.
constexpr float kMaxWorldCoordinate = 1.0e9f;
inline bool b2IsWithinWorld(float value) { return std::fabs(value) <= kMaxWorldCoordinate; }
inline bool b2IsWithinWorld(const b2Vector& v) { return b2IsWithinWorld(v.x) && b2IsWithinWorld(v.y); }

// sine and cosine of an angle in radians.
struct b2Rotation
{
    float sine = 0.0f;
    float cosine = 1.0f;

    b2Rotation() = default;
    explicit b2Rotation(float angle) : sine(std::sin(angle)), cosine(std::cos(angle)) {}
};

inline b2Vector b2Rotate(const b2Rotation& q, const b2Vector& v)
{
    return b2Vector(q.cosine * v.x - q.sine * v.y, q.sine * v.x + q.cosine * v.y);
}
inline b2Vector b2InverseRotate(const b2Rotation& q, const b2Vector& v)
{
    return b2Vector(q.cosine * v.x + q.sine * v.y, -q.sine * v.x + q.cosine * v.y);
}

// Origin position and rotation of a body.
struct b2Pose
{
    b2Vector position;
    b2Rotation rotation;
};

inline b2Vector b2Apply(const b2Pose& pose, const b2Vector& v)
{
    return b2Rotate(pose.rotation, v) + pose.position;
}
inline b2Vector b2InverseApply(const b2Pose& pose, const b2Vector& v)
{
    return b2InverseRotate(pose.rotation, v - pose.position);
}
