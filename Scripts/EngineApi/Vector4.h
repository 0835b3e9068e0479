/*
 * Provides the four-component vector that scripts use, with inline arithmetic and implicit
 * conversions that pad with zeros or drop components. Operators forward to the named static
 * methods. == is approximate, through Subtract and SqrMagnitude, while EqualsObject is exact per
 * component and pairs with GetHashCode, so two vectors can be equal by == and still count as
 * different objects.
 */
#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/VortanClassRegistration.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Scripts/EngineApi/Vector2.h"
#include "Scripts/EngineApi/Vector3.h"

namespace TavixEngine
{
// A 4D vector, laid out as the engine's Vector4f. Script fields of this type are moved as these bytes.
// It has == but no != (a != b does not compile rather than being rewritten from ==).
struct Vector4
{
    VORTAN_STRUCT(Vector4)

    Vector4() = default;
    constexpr Vector4(float inX, float inY, float inZ, float inW) : x(inX), y(inY), z(inZ), w(inW) {}
    // Implicit conversions: from Vector3 (w = 0), from Vector2 (z = w = 0), to Vector3 (w dropped).
    constexpr Vector4(Vector3 v) : x(v.x), y(v.y), z(v.z), w(0.0f) {}        // FromVector3
    // z is set to 0 here directly, with no step through Vector3.
    constexpr Vector4(Vector2 v) : x(v.x), y(v.y), z(0.0f), w(0.0f) {}       // FromVector2
    // Loses w without any cast in the calling code: (1, 2, 3, 4) passed where a Vector3 is
    // expected arrives as (1, 2, 3).
    constexpr operator Vector3() const { return Vector3(x, y, z); }          // ToVector3
    static Vector4 FromVector3(Vector3 v) { return Vector4(v.x, v.y, v.z, 0.0f); }
    static Vector4 FromVector2(Vector2 v) { return Vector4(v.x, v.y, 0.0f, 0.0f); }
    static Vector3 ToVector3(Vector4 v) { return Vector3(v.x, v.y, v.z); }

    // 0 x, 1 y, 2 z, 3 w; any other index raises IndexOutOfRangeException and changes nothing.
    float GetComponent(int32_t index) const
    {
        switch (index)
        {
            case 0: return x;
            case 1: return y;
            case 2: return z;
            case 3: return w;
            // Does not return, which is why this path needs no value.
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
            case 3: w = value; break;
            default: RaiseValueIndexOutOfRange(kIndexMessage);
        }
    }

    // The brackets fix the order of the sums as x, y, z, w. Float addition is not associative, so
    // grouping the terms another way can change the last bits of the result.
    static float Dot(Vector4 a, Vector4 b) { return ((a.x * b.x + a.y * b.y) + a.z * b.z) + a.w * b.w; }
    static float SqrMagnitude(Vector4 v) { return ((v.x * v.x + v.y * v.y) + v.z * v.z) + v.w * v.w; }
    float GetSqrMagnitude() const { return SqrMagnitude(*this); }

    static Vector4 Zero() { return Vector4(0.0f, 0.0f, 0.0f, 0.0f); }
    static Vector4 One() { return Vector4(1.0f, 1.0f, 1.0f, 1.0f); }

    static Vector4 Subtract(Vector4 a, Vector4 b) { return Vector4(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w); }
    static Vector4 Negate(Vector4 a) { return Vector4(-a.x, -a.y, -a.z, -a.w); }
    static Vector4 MultiplyScalar(Vector4 a, float d) { return Vector4(a.x * d, a.y * d, a.z * d, a.w * d); }
    static Vector4 ScalarMultiply(float d, Vector4 a) { return Vector4(a.x * d, a.y * d, a.z * d, a.w * d); }
    // Divides each component by d rather than multiplying by 1 / d, which could round differently.
    // With d = 0 the results are infinities or NaN.
    static Vector4 DivideScalar(Vector4 a, float d) { return Vector4(a.x / d, a.y / d, a.z / d, a.w / d); }
    // A gap of 1e-6 in all four components sums to 4e-12 and counts as equal; a gap of 1e-5 in all
    // four sums to 4e-10 and does not.
    static bool ApproxEqual(Vector4 a, Vector4 b) { return SqrMagnitude(Subtract(a, b)) < kValueEqualityThreshold; }

    // Each component is shifted differently so that its position matters. A lone 1.0 (bits
    // 0x3F800000) with zeros elsewhere gives 0x3F800000 as x, 0xFE000000 as y, 0x0FE00000 as z and
    // 0x1FC00000 as w.
    int32_t GetHashCode() const { return HashFour(FloatHash(x), FloatHash(y), FloatHash(z), FloatHash(w)); }
    bool EqualsObject(System::Object* other) const
    {
        Vector4 v;
        // UnboxExact must come first: it fills v, and a null or a box of another type ends the
        // test before v is read.
        return UnboxExact(other, v) && FloatEquals(x, v.x) && FloatEquals(y, v.y) && FloatEquals(z, v.z) &&
               FloatEquals(w, v.w);
    }
    System::String* ToString() const;

    static constexpr const char* kIndexMessage = "Vector4 index out of range (0 to 3)";
    // Shared with Quaternion's text form.
    static constexpr const char* kTextFormat = "({0:F2}, {1:F2}, {2:F2}, {3:F2})";

    // The order here is the byte order in storage, at offsets 0, 4, 8 and 12.
    float x;
    float y;
    float z;
    float w;
};
static_assert(sizeof(Vector4) == 16, "Vector4 is stored as 16 bytes");
// Only the sizes are compared, so the order of the fields has to be kept in step with Vector4f by
// hand.
static_assert(sizeof(Vector4) == sizeof(Vector4f), "Vector4 has the layout of the engine's Vector4f");

inline Vector4 operator-(Vector4 a, Vector4 b) { return Vector4::Subtract(a, b); }
inline Vector4 operator-(Vector4 a) { return Vector4::Negate(a); }
inline Vector4 operator*(Vector4 a, float d) { return Vector4::MultiplyScalar(a, d); }
inline Vector4 operator*(float d, Vector4 a) { return Vector4::ScalarMultiply(d, a); }
inline Vector4 operator/(Vector4 a, float d) { return Vector4::DivideScalar(a, d); }
inline bool operator==(Vector4 a, Vector4 b) { return Vector4::ApproxEqual(a, b); }
// With a NaN component == is false, so a rewritten != would be true. Callers who want that result
// have to write !(a == b) themselves.
bool operator!=(Vector4 a, Vector4 b) = delete;
} // namespace TavixEngine
