/*
 * Implements the larger operations on a 3×3 column-major float matrix: rotation building,
 * products, transposes, inverses and comparison. The builders and the product change the matrix in
 * place and return it, so calls chain, while the inversions return success instead. Inversion has
 * no elimination of its own: it widens to a 4×4 matrix, solves there and narrows the result back.
 */
#include "Runtime/Foundation/Math/Matrix3x3.h"

#include <cmath>
#include <utility>

#include "Runtime/Foundation/Math/Matrix4x4.h"

Matrix3x3f::Matrix3x3f(const Matrix4x4f& m)
{
    *this = m;
}

Matrix3x3f& Matrix3x3f::operator=(const Matrix4x4f& m)
{
    for (int column = 0; column < 3; ++column)
    {
        for (int row = 0; row < 3; ++row)
            Get(row, column) = m.Get(row, column);
    }
    return *this;
}

void Matrix3x3f::SetColumn(int column, const Vector3f& v)
{
    m_Data[column * 3] = v.x;
    m_Data[column * 3 + 1] = v.y;
    m_Data[column * 3 + 2] = v.z;
}

Matrix3x3f& Matrix3x3f::SetIdentity()
{
    *this = identity;
    return *this;
}

Matrix3x3f& Matrix3x3f::SetZero()
{
    *this = zero;
    return *this;
}

Matrix3x3f& Matrix3x3f::SetAxisAngle(const Vector3f& axis, float angle)
{
    // Rodrigues' formula in matrix form, a pure rotation only for a unit axis. For axis (0, 0, 1)
    // and a quarter turn, c = 0 and s = 1, so column 0 becomes (0, 1, 0): x turns to y.
    float s = std::sin(angle);
    float c = std::cos(angle);
    float t = 1.0f - c;
    float x = axis.x, y = axis.y, z = axis.z;
    Get(0, 0) = c + t * x * x;
    Get(1, 0) = t * x * y + s * z;
    Get(2, 0) = t * x * z - s * y;
    Get(0, 1) = t * x * y - s * z;
    Get(1, 1) = c + t * y * y;
    Get(2, 1) = t * y * z + s * x;
    Get(0, 2) = t * x * z + s * y;
    Get(1, 2) = t * y * z - s * x;
    Get(2, 2) = c + t * z * z;
    return *this;
}

Matrix3x3f& Matrix3x3f::operator*=(const Matrix3x3f& rhs)
{
    // Collected apart from this, because later columns still read the old elements and rhs may be
    // this very matrix.
    Matrix3x3f product;
    for (int column = 0; column < 3; ++column)
    {
        for (int row = 0; row < 3; ++row)
            product.Get(row, column) = Get(row, 0) * rhs.Get(0, column) + Get(row, 1) * rhs.Get(1, column) + Get(row, 2) * rhs.Get(2, column);
    }
    *this = product;
    return *this;
}

Matrix3x3f& Matrix3x3f::Transpose()
{
    std::swap(Get(0, 1), Get(1, 0));
    std::swap(Get(0, 2), Get(2, 0));
    std::swap(Get(1, 2), Get(2, 1));
    return *this;
}

bool Matrix3x3f::Invert()
{
    // The general 4×4 inverse does the work; a singular matrix comes back as zeros.
    Matrix4x4f widened(*this);
    // Widening adds only an identity row and column, so the upper-left 3×3 of the 4×4 inverse is
    // the inverse wanted here.
    bool inverted = InvertMatrixGaussJordan(widened, widened);
    *this = widened;
    return inverted;
}

bool Matrix3x3f::InvertTranspose()
{
    bool inverted = Invert();
    Transpose();
    return inverted;
}

float Matrix3x3f::GetDeterminant() const
{
    return Get(0, 0) * (Get(1, 1) * Get(2, 2) - Get(2, 1) * Get(1, 2)) -
           Get(0, 1) * (Get(1, 0) * Get(2, 2) - Get(2, 0) * Get(1, 2)) +
           Get(0, 2) * (Get(1, 0) * Get(2, 1) - Get(2, 0) * Get(1, 1));
}

bool CompareApproximately(const Matrix3x3f& a, const Matrix3x3f& b, float epsilon)
{
    for (int i = 0; i < 9; ++i)
    {
        // Written as a negated <= so that a NaN difference counts as unequal; a plain > would let
        // it pass.
        if (!(std::fabs(a[i] - b[i]) <= epsilon))
            return false;
    }
    return true;
}
