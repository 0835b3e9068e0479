#pragma once

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "Platform/ScriptRuntime/VortanClassRegistration.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Scripts/EngineApi/Mathf.h"
#include "Scripts/EngineApi/ValueTypeSupport.h"

namespace TavixEngine
{
// A 3D vector, laid out as the engine's Vector3f (internal calls take it by reference; script fields
// are moved as these bytes). All arithmetic is inline and allocation-free; only ToString and
// EqualsObject box.
struct Vector3
{
    VORTAN_STRUCT(Vector3)

    Vector3() = default;
    constexpr Vector3(float inX, float inY, float inZ) : x(inX), y(inY), z(inZ) {}
    constexpr Vector3(float inX, float inY) : x(inX), y(inY), z(0.0f) {} // ctorXy

    static Vector3 FromEngine(const Vector3f& v) { return std::bit_cast<Vector3>(v); }
    Vector3f ToEngine() const { return std::bit_cast<Vector3f>(*this); }

    // Internal call: direction and length interpolated separately, t clamped to [0, 1] by the engine.
    static Vector3 Slerp(Vector3 a, Vector3 b, float t);
    // Component-wise a + (b - a) * t with t clamped by ClampUnit (NaN stays NaN).
    static Vector3 Lerp(Vector3 a, Vector3 b, float t)
    {
        t = Mathf::ClampUnit(t);
        return Vector3(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
    }

    // 0 x, 1 y, 2 z; any other index raises IndexOutOfRangeException and changes nothing.
    float GetComponent(int32_t index) const
    {
        switch (index)
        {
            case 0: return x;
            case 1: return y;
            case 2: return z;
            default: RaiseValueIndexOutOfRange(kIndexMessage);
        }
    }
    void SetComponent(int32_t index, float value)
    {
        switch (index)
        {
            case 0: x = value; break;
            case 1: y = value; break;
            case 2: z = value; break;
            default: RaiseValueIndexOutOfRange(kIndexMessage);
        }
    }

    static Vector3 Scale(Vector3 a, Vector3 b) { return Vector3(a.x * b.x, a.y * b.y, a.z * b.z); }
    static Vector3 Cross(Vector3 a, Vector3 b)
    {
        return Vector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
    }
    static float Dot(Vector3 a, Vector3 b) { return (a.x * b.x + a.y * b.y) + a.z * b.z; }

    static float SqrMagnitude(Vector3 v) { return v.x * v.x + v.y * v.y + v.z * v.z; }
    static float Magnitude(Vector3 v) { return std::sqrt(SqrMagnitude(v)); }
    float GetSqrMagnitude() const { return SqrMagnitude(*this); }
    float GetMagnitude() const { return Magnitude(*this); }
    static float Distance(Vector3 a, Vector3 b) { return Magnitude(Subtract(a, b)); }

    // Divides by the magnitude only when it is strictly above 1e-5; otherwise (NaN included) zero.
    static Vector3 Normalize(Vector3 v)
    {
        const float m = Magnitude(v);
        return m > kNormalizeThreshold ? Vector3(v.x / m, v.y / m, v.z / m) : Vector3(0.0f, 0.0f, 0.0f);
    }
    void NormalizeInPlace() { *this = Normalize(*this); }
    Vector3 GetNormalized() const { return Normalize(*this); }

    // Degrees between the two directions; a zero vector normalises to zero, giving 90.
    static float Angle(Vector3 from, Vector3 to)
    {
        const float d = Mathf::Clamp(Dot(Normalize(from), Normalize(to)), -1.0f, 1.0f);
        return std::acos(d) * 57.29578f;
    }

    static Vector3 Min(Vector3 a, Vector3 b) { return Vector3(Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y), Mathf::Min(a.z, b.z)); }
    static Vector3 Max(Vector3 a, Vector3 b) { return Vector3(Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y), Mathf::Max(a.z, b.z)); }

    static Vector3 Zero() { return Vector3(0.0f, 0.0f, 0.0f); }
    static Vector3 One() { return Vector3(1.0f, 1.0f, 1.0f); }
    static Vector3 Forward() { return Vector3(0.0f, 0.0f, 1.0f); }
    static Vector3 Back() { return Vector3(0.0f, 0.0f, -1.0f); }
    static Vector3 Up() { return Vector3(0.0f, 1.0f, 0.0f); }
    static Vector3 Down() { return Vector3(0.0f, -1.0f, 0.0f); }
    static Vector3 Left() { return Vector3(-1.0f, 0.0f, 0.0f); }
    static Vector3 Right() { return Vector3(1.0f, 0.0f, 0.0f); }

    static Vector3 Add(Vector3 a, Vector3 b) { return Vector3(a.x + b.x, a.y + b.y, a.z + b.z); }
    static Vector3 Subtract(Vector3 a, Vector3 b) { return Vector3(a.x - b.x, a.y - b.y, a.z - b.z); }
    static Vector3 Negate(Vector3 a) { return Vector3(-a.x, -a.y, -a.z); }
    static Vector3 MultiplyScalar(Vector3 a, float d) { return Vector3(a.x * d, a.y * d, a.z * d); }
    static Vector3 ScalarMultiply(float d, Vector3 a) { return Vector3(a.x * d, a.y * d, a.z * d); }
    static Vector3 DivideScalar(Vector3 a, float d) { return Vector3(a.x / d, a.y / d, a.z / d); }
    // Squared distance below the threshold; != is at or above it, so NaN is neither.
    static bool ApproxEqual(Vector3 a, Vector3 b) { return SqrMagnitude(Subtract(a, b)) < kValueEqualityThreshold; }
    static bool ApproxNotEqual(Vector3 a, Vector3 b) { return SqrMagnitude(Subtract(a, b)) >= kValueEqualityThreshold; }

    int32_t GetHashCode() const { return FloatHash(x) ^ HashShiftLeft(FloatHash(y), 2) ^ (FloatHash(z) >> 2); }
    bool EqualsObject(System::Object* other) const
    {
        Vector3 v;
        return UnboxExact(other, v) && FloatEquals(x, v.x) && FloatEquals(y, v.y) && FloatEquals(z, v.z);
    }
    System::String* ToString() const;

    static constexpr float kNormalizeThreshold = 1e-5f;
    static constexpr const char* kIndexMessage = "Vector3 index out of range (0 to 2)";

    float x;
    float y;
    float z;
};
static_assert(sizeof(Vector3) == 12, "Vector3 is stored as 12 bytes");
static_assert(sizeof(Vector3) == sizeof(Vector3f) && offsetof(Vector3, z) == offsetof(Vector3f, z),
              "Vector3 has the layout of the engine's Vector3f");

inline Vector3 operator+(Vector3 a, Vector3 b) { return Vector3::Add(a, b); }
inline Vector3 operator-(Vector3 a, Vector3 b) { return Vector3::Subtract(a, b); }
inline Vector3 operator-(Vector3 a) { return Vector3::Negate(a); }
inline Vector3 operator*(Vector3 a, float d) { return Vector3::MultiplyScalar(a, d); }
inline Vector3 operator*(float d, Vector3 a) { return Vector3::ScalarMultiply(d, a); }
inline Vector3 operator/(Vector3 a, float d) { return Vector3::DivideScalar(a, d); }
inline bool operator==(Vector3 a, Vector3 b) { return Vector3::ApproxEqual(a, b); }
// Written out: a rewritten !(a == b) would be true for NaN.
inline bool operator!=(Vector3 a, Vector3 b) { return Vector3::ApproxNotEqual(a, b); }
} // namespace TavixEngine
