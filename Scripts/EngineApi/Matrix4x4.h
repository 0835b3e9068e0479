#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "Platform/ScriptRuntime/VortanClassRegistration.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Simd/Float4.h"
#include "Scripts/EngineApi/Quaternion.h"
#include "Scripts/EngineApi/Vector3.h"
#include "Scripts/EngineApi/Vector4.h"

namespace TavixEngine
{
// A 4x4 matrix stored column by column (mRC: row R, column C; element (r, c) at position r + 4c), as
// the engine's Matrix4x4f. Its stored form is row by row. Product and point transform are inline and
// unrolled; inversion and TRS construction are internal calls.
struct Matrix4x4
{
    VORTAN_STRUCT(Matrix4x4)

    using Elements = std::array<float, 16>;

    static Matrix4x4 FromEngine(const Matrix4x4f& m) { return std::bit_cast<Matrix4x4>(m); }
    Matrix4x4f ToEngine() const { return std::bit_cast<Matrix4x4f>(*this); }
    static Matrix4x4 FromElements(const Elements& e) { return std::bit_cast<Matrix4x4>(e); }
    Elements GetElements() const { return std::bit_cast<Elements>(*this); }

    // Internal calls. A singular matrix inverts to sixteen zeros.
    static Matrix4x4 Inverse(Matrix4x4 m);
    // Scales, then rotates, then translates.
    static Matrix4x4 TRS(Vector3 position, Quaternion rotation, Vector3 scale);
    Matrix4x4 GetInverse() const { return Inverse(*this); }
    void SetTRS(Vector3 position, Quaternion rotation, Vector3 scale) { *this = TRS(position, rotation, scale); }

    // Positions 0..15; any other raises IndexOutOfRangeException and leaves the matrix unchanged.
    float GetElement(int32_t index) const
    {
        CheckIndex(index);
        return GetElements()[static_cast<size_t>(index)];
    }
    void SetElement(int32_t index, float value)
    {
        CheckIndex(index);
        Elements e = GetElements();
        e[static_cast<size_t>(index)] = value;
        *this = FromElements(e);
    }
    // Position row + 4 * column, range-tested as one index: (4, 0) reaches (0, 1); (0, 4) raises.
    float GetElement(int32_t row, int32_t column) const { return GetElement(Position(row, column)); }
    void SetElement(int32_t row, int32_t column, float value) { SetElement(Position(row, column), value); }

    // Column i (0..3) as a Vector4; the index is tested before anything is read.
    Vector4 GetColumn(int32_t i) const
    {
        CheckRowOrColumn(i);
        const Elements e = GetElements();
        const size_t at = static_cast<size_t>(i) * 4;
        return Vector4(e[at], e[at + 1], e[at + 2], e[at + 3]);
    }
    // Row i (0..3) becomes v; the index is tested before anything is written, so a bad index leaves
    // the whole matrix unchanged.
    void SetRow(int32_t i, Vector4 v)
    {
        CheckRowOrColumn(i);
        Elements e = GetElements();
        const size_t at = static_cast<size_t>(i);
        e[at] = v.x;
        e[at + 4] = v.y;
        e[at + 8] = v.z;
        e[at + 12] = v.w;
        *this = FromElements(e);
    }

    // Affine transform by rows 0-2; row 3 is ignored (no projective division).
    Vector3 MultiplyPoint3x4(Vector3 p) const
    {
        return Vector3((m00 * p.x + m01 * p.y + m02 * p.z) + m03,
                       (m10 * p.x + m11 * p.y + m12 * p.z) + m13,
                       (m20 * p.x + m21 * p.y + m22 * p.z) + m23);
    }

    // l * r, each element ((l(r,0) r(0,c) + l(r,1) r(1,c)) + l(r,2) r(2,c)) + l(r,3) r(3,c): a column of
    // the product is the columns of l scaled by one column of r, added in that order (four lanes at once,
    // the same bits as the scalar rule).
    static Matrix4x4 Multiply(const Matrix4x4& l, const Matrix4x4& r)
    {
        using F = Float4Native;
        const Elements a = l.GetElements();
        const Elements b = r.GetElements();
        const F::V c0 = F::Load(&a[0]), c1 = F::Load(&a[4]), c2 = F::Load(&a[8]), c3 = F::Load(&a[12]);
        Elements out;
        for (size_t j = 0; j < 4; ++j)
        {
            F::V sum = F::Mul(c0, F::Splat(b[4 * j]));
            sum = F::Add(sum, F::Mul(c1, F::Splat(b[4 * j + 1])));
            sum = F::Add(sum, F::Mul(c2, F::Splat(b[4 * j + 2])));
            sum = F::Add(sum, F::Mul(c3, F::Splat(b[4 * j + 3])));
            F::Store(&out[4 * j], sum);
        }
        return FromElements(out);
    }

    static Matrix4x4 Identity()
    {
        return FromElements({1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f});
    }

    int32_t GetHashCode() const
    {
        return HashFour(GetColumn(0).GetHashCode(), GetColumn(1).GetHashCode(), GetColumn(2).GetHashCode(),
                        GetColumn(3).GetHashCode());
    }
    // Column by column through Vector4 object equality (NaN equal to NaN).
    bool EqualsObject(System::Object* other) const;
    System::String* ToString() const;

    static constexpr const char* kIndexMessage = "Matrix4x4 index out of range (0 to 15)";

    float m00, m10, m20, m30;
    float m01, m11, m21, m31;
    float m02, m12, m22, m32;
    float m03, m13, m23, m33;

private:
    static void CheckIndex(int32_t index)
    {
        if (index < 0 || index > 15)
            RaiseValueIndexOutOfRange(kIndexMessage);
    }
    static void CheckRowOrColumn(int32_t i)
    {
        if (i < 0 || i > 3)
            RaiseValueIndexOutOfRange(kIndexMessage);
    }
    // In 64 bits, so that huge rows or columns cannot overflow into a valid position.
    static int32_t Position(int32_t row, int32_t column)
    {
        const int64_t position = static_cast<int64_t>(row) + static_cast<int64_t>(column) * 4;
        return position < 0 || position > 15 ? -1 : static_cast<int32_t>(position);
    }
};
static_assert(sizeof(Matrix4x4) == 64, "Matrix4x4 is stored as 64 bytes");
static_assert(offsetof(Matrix4x4, m10) == 4 && offsetof(Matrix4x4, m01) == 16, "Matrix4x4 is column-major");
static_assert(sizeof(Matrix4x4) == sizeof(Matrix4x4f), "Matrix4x4 has the layout of the engine's Matrix4x4f");

inline Matrix4x4 operator*(const Matrix4x4& l, const Matrix4x4& r) { return Matrix4x4::Multiply(l, r); }
} // namespace TavixEngine
