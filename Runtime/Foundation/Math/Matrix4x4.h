#pragma once

#include <cstddef>

#include "Runtime/Foundation/Math/Matrix3x3.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Math/Vector4.h"

// Sixteen floats, column-major: the element in row r, column c is float number r + 4c. Columns 0-2
// hold the transformed axes and column 3 the translation; a point p transforms as M·(p, 1) and A·B
// applies B first. Serialized as "e00" … "e33" (row digit, then column digit). A plain value: the
// default constructor leaves the elements uninitialised. Nothing here allocates, locks or logs.
class Matrix4x4f
{
public:
    Matrix4x4f() = default;
    // Sixteen floats in column-major order.
    explicit constexpr Matrix4x4f(const float (&data)[16])
        : m_Data{data[0], data[1], data[2], data[3], data[4], data[5], data[6], data[7],
                 data[8], data[9], data[10], data[11], data[12], data[13], data[14], data[15]} {}
    // m in the upper-left 3×3, column 3 and row 3 zero except element (3, 3) = 1.
    explicit Matrix4x4f(const Matrix3x3f& m);
    Matrix4x4f& operator=(const Matrix3x3f& m);

    float& Get(int row, int column) { return m_Data[row + column * 4]; }
    float Get(int row, int column) const { return m_Data[row + column * 4]; }
    float& operator[](int index) { return m_Data[index]; }
    float operator[](int index) const { return m_Data[index]; }
    float* GetPtr() { return m_Data; }
    const float* GetPtr() const { return m_Data; }

    Vector4f GetColumn(int column) const
    {
        return Vector4f(m_Data[column * 4], m_Data[column * 4 + 1], m_Data[column * 4 + 2], m_Data[column * 4 + 3]);
    }
    Vector4f GetRow(int row) const { return Vector4f(m_Data[row], m_Data[row + 4], m_Data[row + 8], m_Data[row + 12]); }
    void SetColumn(int column, const Vector4f& v);
    void SetRow(int row, const Vector4f& v);
    Vector3f GetAxisX() const { return Vector3f(m_Data[0], m_Data[1], m_Data[2]); }
    Vector3f GetAxisY() const { return Vector3f(m_Data[4], m_Data[5], m_Data[6]); }
    Vector3f GetAxisZ() const { return Vector3f(m_Data[8], m_Data[9], m_Data[10]); }
    Vector3f GetPosition() const { return Vector3f(m_Data[12], m_Data[13], m_Data[14]); }
    void SetPosition(const Vector3f& position) { m_Data[12] = position.x; m_Data[13] = position.y; m_Data[14] = position.z; }

    // Builders; each overwrites all sixteen elements.
    Matrix4x4f& SetIdentity();
    Matrix4x4f& SetZero();
    Matrix4x4f& SetScale(const Vector3f& scale);
    Matrix4x4f& SetTranslate(const Vector3f& translation);
    Matrix4x4f& SetRotationTranslation(const Vector3f& position, const Quaternionf& rotation);
    Matrix4x4f& SetTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale);
    // The inverse of SetRotationTranslation for a unit rotation.
    Matrix4x4f& SetTRInverse(const Vector3f& position, const Quaternionf& rotation);
    // Columns 0-2 are x, y, z.
    Matrix4x4f& SetBasis(const Vector3f& x, const Vector3f& y, const Vector3f& z);
    // Rows 0-2 are x, y, z.
    Matrix4x4f& SetBasisTransposed(const Vector3f& x, const Vector3f& y, const Vector3f& z);
    Matrix4x4f& SetPositionAndBasis(const Vector3f& position, const Vector3f& x, const Vector3f& y, const Vector3f& z);

    // Projections (right-handed view space looking down −z, clip depth −1..1). fovY in degrees.
    Matrix4x4f& SetPerspective(float fovY, float aspect, float zNear, float zFar);
    Matrix4x4f& SetPerspectiveFromCotangent(float cotangent, float zNear, float zFar);
    Matrix4x4f& SetOrtho(float left, float right, float bottom, float top, float zNear, float zFar);
    // Note the order: top before bottom.
    Matrix4x4f& SetFrustum(float left, float right, float top, float bottom, float zNear, float zFar);
    // Moves the near and far planes of this projection; currentNear is the near plane it was built with.
    Matrix4x4f& AdjustDepthRange(float currentNear, float zNear, float zFar);

    // this = this · scale(s): columns 0-2 multiplied by s.x, s.y, s.z.
    Matrix4x4f& Scale(const Vector3f& scale);
    // this = this · translation(t).
    Matrix4x4f& Translate(const Vector3f& translation);
    // this = this · rhs.
    Matrix4x4f& operator*=(const Matrix4x4f& rhs);
    Matrix4x4f& Transpose();

    // The full 4×4 determinant, evaluated in double precision.
    float GetDeterminant() const;

    // M·(p, 1), ignoring row 3.
    Vector3f MultiplyPoint3(const Vector3f& p) const
    {
        return Vector3f(m_Data[0] * p.x + m_Data[4] * p.y + m_Data[8] * p.z + m_Data[12],
                        m_Data[1] * p.x + m_Data[5] * p.y + m_Data[9] * p.z + m_Data[13],
                        m_Data[2] * p.x + m_Data[6] * p.y + m_Data[10] * p.z + m_Data[14]);
    }
    // The upper-left 3×3 times v.
    Vector3f MultiplyVector3(const Vector3f& v) const
    {
        return Vector3f(m_Data[0] * v.x + m_Data[4] * v.y + m_Data[8] * v.z,
                        m_Data[1] * v.x + m_Data[5] * v.y + m_Data[9] * v.z,
                        m_Data[2] * v.x + m_Data[6] * v.y + m_Data[10] * v.z);
    }
    Vector4f MultiplyVector4(const Vector4f& v) const
    {
        return Vector4f(m_Data[0] * v.x + m_Data[4] * v.y + m_Data[8] * v.z + m_Data[12] * v.w,
                        m_Data[1] * v.x + m_Data[5] * v.y + m_Data[9] * v.z + m_Data[13] * v.w,
                        m_Data[2] * v.x + m_Data[6] * v.y + m_Data[10] * v.z + m_Data[14] * v.w,
                        m_Data[3] * v.x + m_Data[7] * v.y + m_Data[11] * v.z + m_Data[15] * v.w);
    }
    // M·(p, 1) divided by its w. False, with out = (0, 0, 0), when w is 0.
    bool PerspectiveMultiplyPoint3(const Vector3f& p, Vector3f& out) const;

    // Same as the free function InvertAffine; callers that name it through the class find it here.
    static bool InvertAffine(const Matrix4x4f& in, Matrix4x4f& out);

    float m_Data[16];

    static const Matrix4x4f identity;
};

inline constexpr Matrix4x4f Matrix4x4f::identity({1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f,
                                                  0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f});

inline Matrix4x4f operator*(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f result = a;
    result *= b;
    return result;
}

// General inverse by Gauss-Jordan elimination with partial pivoting. A zero pivot (a singular
// matrix) gives sixteen zeros and false. out may be in.
bool InvertMatrixGaussJordan(const Matrix4x4f& in, Matrix4x4f& out);
// Inverse of an affine matrix (row 3 of in is ignored, row 3 of out is (0, 0, 0, 1)). A 3×3
// determinant whose square is below 1e-25 gives sixteen zeros and false. out may be in.
bool InvertAffine(const Matrix4x4f& in, Matrix4x4f& out);

inline bool Matrix4x4f::InvertAffine(const Matrix4x4f& in, Matrix4x4f& out) { return ::InvertAffine(in, out); }

// True when every element differs by at most epsilon.
bool CompareApproximately(const Matrix4x4f& a, const Matrix4x4f& b, float epsilon);

enum ScaleClass
{
    kNoScale = 0,
    kUniformScale = 1,
    kNonUniformScale = 2,
};
// How the 3×3 part scales: 0 none, 1 uniform, 2 non-uniform (also for a zero axis).
int ClassifyScale(const Matrix4x4f& m, float epsilon);

// out = a · b with both taken as affine; row 3 of out is (0, 0, 0, 1). out may be a or b.
void MultiplyMatrices3x4(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out);

// out[i] = 3×3 part · in[i]; nothing when count ≤ 0. in and out may be the same array.
void MultiplyVector3Array(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, int count);
// As above with byte strides between consecutive elements.
void MultiplyVector3ArrayStrided(const Matrix4x4f& m, const void* in, size_t inStride, void* out, size_t outStride, int count);
// out = 3×3 part · in + translation (row 3 ignored), with byte strides.
void MultiplyPoint3ArrayStrided(const Matrix4x4f& m, const void* in, size_t inStride, void* out, size_t outStride, int count);
