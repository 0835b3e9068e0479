#pragma once

#include <bit>
#include <cstdint>

#include "Platform/ScriptRuntime/VortanClassRegistration.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/RotationConversions.h"
#include "Scripts/EngineApi/Vector3.h"

namespace TavixEngine
{
// A rotation (x, y, z, w), laid out as the engine's Quaternionf. Product, vector rotation, dot, the
// degree wrap of Euler angles and axis-angle (the engine's own inline function) are computed here;
// from-to, inverse and the radian Euler conversions are internal calls. It has != but no == (a == b does not compile).
struct Quaternion
{
    VORTAN_STRUCT(Quaternion)

    Quaternion() = default;
    constexpr Quaternion(float inX, float inY, float inZ, float inW) : x(inX), y(inY), z(inZ), w(inW) {}

    static Quaternion FromEngine(const Quaternionf& q) { return std::bit_cast<Quaternion>(q); }
    Quaternionf ToEngine() const { return std::bit_cast<Quaternionf>(*this); }

    static constexpr float kRadiansToDegrees = 57.29578f;
    static constexpr float kDegreesToRadians = 0.017453292f;
    // 57.29578 * -0.0001 and 360 minus that: angles wrap only when clearly outside [0, 360).
    static constexpr float kLowerWrapBound = -0.005729578f;
    static constexpr float kUpperWrapBound = 359.99426f;
    static constexpr float kInequalityBound = 0.999999f;

    static Quaternion AngleAxis(float angle, Vector3 axis) // degrees
    {
        return FromEngine(AngleAxisToQuaternion(angle, axis.ToEngine()));
    }
    // Internal calls.
    static Quaternion FromToRotation(Vector3 from, Vector3 to);
    // The conjugate (-x, -y, -z, w): the inverse of a unit quaternion only.
    static Quaternion Inverse(Quaternion rotation);
    static Vector3 Internal_ToEulerRad(Quaternion rotation);
    static Quaternion Internal_FromEulerRad(Vector3 euler);

    // Euler angles in degrees, wrapped by MakePositive.
    Vector3 GetEulerDegrees() const { return MakePositive(Internal_ToEulerRad(*this) * kRadiansToDegrees); }
    static Quaternion FromEulerDegrees(float x, float y, float z) { return Internal_FromEulerRad(Vector3(x, y, z) * kDegreesToRadians); }
    static Quaternion FromEulerVector(Vector3 euler) { return Internal_FromEulerRad(euler * kDegreesToRadians); }

    static Quaternion Identity() { return Quaternion(0.0f, 0.0f, 0.0f, 1.0f); }

    // Hamilton product: r applied first, then l. Each component summed left to right.
    static Quaternion Multiply(Quaternion l, Quaternion r)
    {
        return Quaternion((l.w * r.x + l.x * r.w) + l.y * r.z - l.z * r.y,
                          (l.w * r.y + l.y * r.w) + l.z * r.x - l.x * r.z,
                          (l.w * r.z + l.z * r.w) + l.x * r.y - l.y * r.x,
                          l.w * r.w - l.x * r.x - l.y * r.y - l.z * r.z);
    }
    // v rotated by q, which is taken to be of unit length (nothing is normalised).
    static Vector3 RotateVector(const Quaternion& q, const Vector3& v)
    {
        const float X = q.x * 2.0f, Y = q.y * 2.0f, Z = q.z * 2.0f;
        const float xx = q.x * X, yy = q.y * Y, zz = q.z * Z;
        const float xy = q.x * Y, xz = q.x * Z, yz = q.y * Z;
        const float wx = q.w * X, wy = q.w * Y, wz = q.w * Z;
        return Vector3((1.0f - (yy + zz)) * v.x + (xy - wz) * v.y + (xz + wy) * v.z,
                       (xy + wz) * v.x + (1.0f - (xx + zz)) * v.y + (yz - wx) * v.z,
                       (xz - wy) * v.x + (yz + wx) * v.y + (1.0f - (xx + yy)) * v.z);
    }
    static float Dot(Quaternion a, Quaternion b) { return ((a.x * b.x + a.y * b.y) + a.z * b.z) + a.w * b.w; }
    // Unequal unless the dot product exceeds 0.999999 (a rotation and its negation differ); NaN: false.
    static bool NotEqual(Quaternion a, Quaternion b) { return Dot(a, b) <= kInequalityBound; }

    static float MakePositiveAngle(float angle)
    {
        if (angle < kLowerWrapBound)
            return angle + 360.0f;
        if (angle > kUpperWrapBound)
            return angle - 360.0f;
        return angle;
    }
    static Vector3 MakePositive(Vector3 euler)
    {
        return Vector3(MakePositiveAngle(euler.x), MakePositiveAngle(euler.y), MakePositiveAngle(euler.z));
    }

    int32_t GetHashCode() const { return HashFour(FloatHash(x), FloatHash(y), FloatHash(z), FloatHash(w)); }
    bool EqualsObject(System::Object* other) const
    {
        Quaternion q;
        return UnboxExact(other, q) && FloatEquals(x, q.x) && FloatEquals(y, q.y) && FloatEquals(z, q.z) &&
               FloatEquals(w, q.w);
    }
    System::String* ToString() const;

    float x;
    float y;
    float z;
    float w;
};
static_assert(sizeof(Quaternion) == 16, "Quaternion is stored as 16 bytes");
static_assert(sizeof(Quaternion) == sizeof(Quaternionf), "Quaternion has the layout of the engine's Quaternionf");

inline Quaternion operator*(Quaternion l, Quaternion r) { return Quaternion::Multiply(l, r); }
inline Vector3 operator*(const Quaternion& q, const Vector3& v) { return Quaternion::RotateVector(q, v); }
inline bool operator!=(Quaternion a, Quaternion b) { return Quaternion::NotEqual(a, b); }
bool operator==(Quaternion a, Quaternion b) = delete;
} // namespace TavixEngine
