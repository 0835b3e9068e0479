/*
 * Provides the two-component vector that scripts use, with inline arithmetic, implicit conversion
 * to and from Vector3, and two kinds of equality. The operators forward to the named static
 * methods, so a change to one of those changes the operator too. == compares by squared distance
 * against a small threshold, while EqualsObject compares each component exactly and goes with
 * GetHashCode.
 */
#pragma once

#include <cmath>
#include <cstdint>

#include "Platform/ScriptRuntime/VortanClassRegistration.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Scripts/EngineApi/Vector3.h"

namespace TavixEngine
{
// A 2D vector, laid out as the engine's Vector2f. Script fields of this type are moved as these bytes.
struct Vector2
{
    VORTAN_STRUCT(Vector2)

    Vector2() = default;
    constexpr Vector2(float inX, float inY) : x(inX), y(inY) {}
    // Implicit conversions: from Vector3 drops z, to Vector3 adds z = 0.
    constexpr Vector2(Vector3 v) : x(v.x), y(v.y) {} // FromVector3
    // Together with the constructor from Vector3 this allows silent round trips, and z does not
    // survive one: (1, 2, 3) becomes (1, 2) and then (1, 2, 0).
    constexpr operator Vector3() const { return Vector3(x, y, 0.0f); } // ToVector3
    static Vector2 FromVector3(Vector3 v) { return Vector2(v.x, v.y); }
    static Vector3 ToVector3(Vector2 v) { return Vector3(v.x, v.y, 0.0f); }

    // 0 x, 1 y; any other index raises IndexOutOfRangeException and changes nothing.
    float GetComponent(int32_t index) const
    {
        switch (index)
        {
            case 0: return x;
            case 1: return y;
            // RaiseValueIndexOutOfRange is [[noreturn]], so no return value is needed after it.
            default: RaiseValueIndexOutOfRange(kIndexMessage);
        }
    }
    void SetComponent(int32_t index, float value)
    {
        switch (index)
        {
            case 0: x = value; break;
            case 1: y = value; break;
            default: RaiseValueIndexOutOfRange(kIndexMessage);
        }
    }

    static Vector2 Scale(Vector2 a, Vector2 b) { return Vector2(a.x * b.x, a.y * b.y); }
    static float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
    float GetSqrMagnitude() const { return x * x + y * y; }
    float GetMagnitude() const { return std::sqrt(x * x + y * y); }
    static float Distance(Vector2 a, Vector2 b) { return Subtract(a, b).GetMagnitude(); }

    static Vector2 Add(Vector2 a, Vector2 b) { return Vector2(a.x + b.x, a.y + b.y); }
    static Vector2 Subtract(Vector2 a, Vector2 b) { return Vector2(a.x - b.x, a.y - b.y); }
    static Vector2 MultiplyScalar(Vector2 a, float d) { return Vector2(a.x * d, a.y * d); }
    // There is no check for d = 0: float division then gives infinities, or NaN for a zero
    // component.
    static Vector2 DivideScalar(Vector2 a, float d) { return Vector2(a.x / d, a.y / d); }
    // Compares squares and so needs no square root. A gap of 5e-6 in x gives 2.5e-11, which is
    // equal; a gap of 2e-5 gives 4e-10, which is not.
    static bool ApproxEqual(Vector2 a, Vector2 b) { return Subtract(a, b).GetSqrMagnitude() < kValueEqualityThreshold; }
    static bool ApproxNotEqual(Vector2 a, Vector2 b) { return Subtract(a, b).GetSqrMagnitude() >= kValueEqualityThreshold; }

    static Vector2 Zero() { return Vector2(0.0f, 0.0f); }
    static Vector2 One() { return Vector2(1.0f, 1.0f); }
    static Vector2 Up() { return Vector2(0.0f, 1.0f); }
    static Vector2 Right() { return Vector2(1.0f, 0.0f); }

    // The shift makes the order of the components count: (1, 0) hashes to 0x3F800000 and (0, 1) to
    // 0xFE000000.
    int32_t GetHashCode() const { return FloatHash(x) ^ HashShiftLeft(FloatHash(y), 2); }
    bool EqualsObject(System::Object* other) const
    {
        // Left unset on purpose of order: UnboxExact writes it before returning true, and on false
        // the && stops before v is read.
        Vector2 v;
        return UnboxExact(other, v) && FloatEquals(x, v.x) && FloatEquals(y, v.y);
    }
    System::String* ToString() const;

    static constexpr const char* kIndexMessage = "Vector2 index out of range (0 to 1)";

    // Declaration order is the stored layout, x at byte 0 and y at byte 4, so new or reordered
    // fields would break the match with Vector2f.
    float x;
    float y;
};
static_assert(sizeof(Vector2) == 8, "Vector2 is stored as 8 bytes");
static_assert(sizeof(Vector2) == sizeof(Vector2f), "Vector2 has the layout of the engine's Vector2f");

inline Vector2 operator+(Vector2 a, Vector2 b) { return Vector2::Add(a, b); }
inline Vector2 operator-(Vector2 a, Vector2 b) { return Vector2::Subtract(a, b); }
inline Vector2 operator*(Vector2 a, float d) { return Vector2::MultiplyScalar(a, d); }
inline Vector2 operator/(Vector2 a, float d) { return Vector2::DivideScalar(a, d); }
inline bool operator==(Vector2 a, Vector2 b) { return Vector2::ApproxEqual(a, b); }
// Written out: a rewritten !(a == b) would be true for NaN.
inline bool operator!=(Vector2 a, Vector2 b) { return Vector2::ApproxNotEqual(a, b); }
} // namespace TavixEngine
