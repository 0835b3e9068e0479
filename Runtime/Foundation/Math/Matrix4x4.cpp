/*
 * Builds, combines and applies 4×4 column-major transforms. The composite builders rest on smaller
 * ones: SetTRS goes through SetRotationTranslation and SetBasis through SetPositionAndBasis, so a
 * change to the inner one reaches both. Full products and transposes go to the matrix kernels,
 * whereas the affine product, the determinant and the array transforms are worked out here. The
 * array functions load, transform and store one element at a time.
 */
#include "Runtime/Foundation/Math/Matrix4x4.h"

#include <cstring>

#include "Runtime/Foundation/Math/RotationConversions.h"
#include "Runtime/Foundation/Math/Simd/MatrixKernels.h"

Matrix4x4f::Matrix4x4f(const Matrix3x3f& m)
{
    *this = m;
}

Matrix4x4f& Matrix4x4f::operator=(const Matrix3x3f& m)
{
    for (int column = 0; column < 3; ++column)
    {
        for (int row = 0; row < 3; ++row)
            Get(row, column) = m.Get(row, column);
        Get(3, column) = 0.0f;
    }
    SetColumn(3, Vector4f(0.0f, 0.0f, 0.0f, 1.0f));
    return *this;
}

void Matrix4x4f::SetColumn(int column, const Vector4f& v)
{
    for (int row = 0; row < 4; ++row)
        Get(row, column) = v[row];
}

void Matrix4x4f::SetRow(int row, const Vector4f& v)
{
    for (int column = 0; column < 4; ++column)
        Get(row, column) = v[column];
}

Matrix4x4f& Matrix4x4f::SetIdentity()
{
    *this = identity;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetZero()
{
    for (float& element : m_Data)
        element = 0.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetScale(const Vector3f& scale)
{
    SetIdentity();
    m_Data[0] = scale.x;
    m_Data[5] = scale.y;
    m_Data[10] = scale.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTranslate(const Vector3f& translation)
{
    SetIdentity();
    SetPosition(translation);
    return *this;
}

Matrix4x4f& Matrix4x4f::SetRotationTranslation(const Vector3f& position, const Quaternionf& rotation)
{
    QuaternionToMatrix(rotation, *this);
    // Must follow the conversion, which is handed the whole matrix; this replaces only the first
    // three elements of column 3.
    SetPosition(position);
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale)
{
    SetRotationTranslation(position, rotation);
    // Scaling the columns of the finished rotation gives translation · rotation · scale, so a
    // point is scaled first. Column 3 is left alone, which keeps the position unscaled.
    for (int row = 0; row < 3; ++row)
    {
        Get(row, 0) *= scale.x;
        Get(row, 1) *= scale.y;
        Get(row, 2) *= scale.z;
    }
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTRInverse(const Vector3f& position, const Quaternionf& rotation)
{
    // The inverse of T·R is R⁻¹·T⁻¹. The conjugate equals R⁻¹ only for a unit quaternion, and
    // Translate multiplies on the right, so column 3 ends up as the inverse rotation applied to
    // −position.
    QuaternionToMatrix(Conjugate(rotation), *this);
    Translate(-position);
    return *this;
}

Matrix4x4f& Matrix4x4f::SetBasis(const Vector3f& x, const Vector3f& y, const Vector3f& z)
{
    return SetPositionAndBasis(Vector3f::zero, x, y, z);
}

Matrix4x4f& Matrix4x4f::SetBasisTransposed(const Vector3f& x, const Vector3f& y, const Vector3f& z)
{
    SetRow(0, Vector4f(x, 0.0f));
    SetRow(1, Vector4f(y, 0.0f));
    SetRow(2, Vector4f(z, 0.0f));
    SetRow(3, Vector4f(0.0f, 0.0f, 0.0f, 1.0f));
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPositionAndBasis(const Vector3f& position, const Vector3f& x, const Vector3f& y, const Vector3f& z)
{
    SetColumn(0, Vector4f(x, 0.0f));
    SetColumn(1, Vector4f(y, 0.0f));
    SetColumn(2, Vector4f(z, 0.0f));
    SetColumn(3, Vector4f(position, 1.0f));
    return *this;
}

Matrix4x4f& Matrix4x4f::Scale(const Vector3f& scale)
{
    for (int row = 0; row < 4; ++row)
    {
        Get(row, 0) *= scale.x;
        Get(row, 1) *= scale.y;
        Get(row, 2) *= scale.z;
    }
    return *this;
}

// Each row reads only its own elements and writes just its column 3, so no temporary is needed.
// Row 3 is included, which keeps the product right for projections as well.
Matrix4x4f& Matrix4x4f::Translate(const Vector3f& t)
{
    // column3 += column0·t.x + column1·t.y + column2·t.z
    for (int row = 0; row < 4; ++row)
        Get(row, 3) = Get(row, 0) * t.x + Get(row, 1) * t.y + Get(row, 2) * t.z + Get(row, 3);
    return *this;
}

Matrix4x4f& Matrix4x4f::operator*=(const Matrix4x4f& rhs)
{
    Matrix4x4f product;
    // The separate product lets rhs be this matrix, as in m *= m, without overwriting inputs that
    // are still to be read.
    MatrixMultiply4x4(this, &rhs, &product);
    CopyMatrix4x4(&product, this);
    return *this;
}

Matrix4x4f& Matrix4x4f::Transpose()
{
    MatrixTranspose4x4(this, this);
    return *this;
}

float Matrix4x4f::GetDeterminant() const
{
    auto e = [this](int row, int column) { return double(Get(row, column)); };
    // Laplace expansion along rows 0-1 (2×2 minors of the top two rows times their complements).
    double s0 = e(0, 0) * e(1, 1) - e(1, 0) * e(0, 1);
    // Each s is a minor of rows 0-1 and is paired with the c of rows 2-3 that uses the two other
    // columns: s1 takes columns 0 and 2, c4 columns 1 and 3. For a scale of (2, 3, 4), only s0 = 6
    // and c5 = 4 are non-zero, giving 24.
    double s1 = e(0, 0) * e(1, 2) - e(1, 0) * e(0, 2);
    double s2 = e(0, 0) * e(1, 3) - e(1, 0) * e(0, 3);
    double s3 = e(0, 1) * e(1, 2) - e(1, 1) * e(0, 2);
    double s4 = e(0, 1) * e(1, 3) - e(1, 1) * e(0, 3);
    double s5 = e(0, 2) * e(1, 3) - e(1, 2) * e(0, 3);
    double c5 = e(2, 2) * e(3, 3) - e(3, 2) * e(2, 3);
    double c4 = e(2, 1) * e(3, 3) - e(3, 1) * e(2, 3);
    double c3 = e(2, 1) * e(3, 2) - e(3, 1) * e(2, 2);
    double c2 = e(2, 0) * e(3, 3) - e(3, 0) * e(2, 3);
    double c1 = e(2, 0) * e(3, 2) - e(3, 0) * e(2, 2);
    double c0 = e(2, 0) * e(3, 1) - e(3, 0) * e(2, 1);
    return float(s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0);
}

bool Matrix4x4f::PerspectiveMultiplyPoint3(const Vector3f& p, Vector3f& out) const
{
    Vector4f clip = MultiplyVector4(Vector4f(p, 1.0f));
    // Only an exact 0 is refused. A negative w, as for a point behind a perspective camera, still
    // divides and returns true.
    if (clip.w == 0.0f)
    {
        out = Vector3f::zero;
        return false;
    }
    out = clip.xyz() / clip.w;
    return true;
}

bool CompareApproximately(const Matrix4x4f& a, const Matrix4x4f& b, float epsilon)
{
    for (int i = 0; i < 16; ++i)
    {
        // The negated <= makes a NaN in either matrix compare as different.
        if (!(std::fabs(a[i] - b[i]) <= epsilon))
            return false;
    }
    return true;
}

int ClassifyScale(const Matrix4x4f& m, float epsilon)
{
    // Compared squared against 1 ± e; only the uniformity test takes square roots.
    float a = SqrMagnitude(m.GetAxisX());
    float b = SqrMagnitude(m.GetAxisY());
    float c = SqrMagnitude(m.GetAxisZ());
    float lo = Min(a, Min(b, c));
    float hi = Max(a, Max(b, c));
    // Epsilon bounds the squared lengths here, so it is about twice as strict on the lengths: with
    // 0.02, axes of length 1.01 give 1.0201 and fall through to the ratio test.
    if (lo >= 1.0f - epsilon && hi <= 1.0f + epsilon)
        return kNoScale;
    // Keeps the division below from having a zero divisor when an axis has collapsed.
    if (lo == 0.0f)
        return kNonUniformScale;
    // Compares longest with shortest axis: lengths 2, 2, 2 give 1 and count as uniform, while 2,
    // 2, 3 give 1.5. Lengths carry no sign, so mirroring goes unnoticed.
    return std::sqrt(hi) / std::sqrt(lo) < 1.0f + epsilon ? kUniformScale : kNonUniformScale;
}

void MultiplyMatrices3x4(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out)
{
    // Filled completely before out is assigned, since out may be a or b.
    Matrix4x4f result;
    for (int column = 0; column < 4; ++column)
    {
        for (int row = 0; row < 3; ++row)
        {
            result.Get(row, column) = a.Get(row, 0) * b.Get(0, column) + a.Get(row, 1) * b.Get(1, column) +
                                      a.Get(row, 2) * b.Get(2, column);
        }
        result.Get(3, column) = 0.0f;
    }
    // The implied row 3 of b is (0, 0, 0, 1), so the translation of a contributes to column 3
    // alone and is added once, after the loop.
    for (int row = 0; row < 3; ++row)
        result.Get(row, 3) += a.Get(row, 3);
    result.Get(3, 3) = 1.0f;
    out = result;
}

// Strided elements are read and written through memcpy: the streams need not be float-aligned.
static Vector3f LoadVector3(const void* base, size_t stride, int index)
{
    Vector3f v;
    // The stride counts bytes, hence the byte pointer: stride 32 and index 3 read from byte 96.
    std::memcpy(&v, static_cast<const unsigned char*>(base) + stride * size_t(index), sizeof(v));
    return v;
}

static void StoreVector3(void* base, size_t stride, int index, const Vector3f& v)
{
    std::memcpy(static_cast<unsigned char*>(base) + stride * size_t(index), &v, sizeof(v));
}

void MultiplyVector3Array(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, int count)
{
    MultiplyVector3ArrayStrided(m, in, sizeof(Vector3f), out, sizeof(Vector3f), count);
}

void MultiplyVector3ArrayStrided(const Matrix4x4f& m, const void* in, size_t inStride, void* out, size_t outStride, int count)
{
    // Each element is loaded whole before its result is stored, so working in place is fine with
    // equal strides. With a shifted overlap, a store could change an element not yet read.
    for (int i = 0; i < count; ++i)
        StoreVector3(out, outStride, i, m.MultiplyVector3(LoadVector3(in, inStride, i)));
}

void MultiplyPoint3ArrayStrided(const Matrix4x4f& m, const void* in, size_t inStride, void* out, size_t outStride, int count)
{
    for (int i = 0; i < count; ++i)
        StoreVector3(out, outStride, i, m.MultiplyPoint3(LoadVector3(in, inStride, i)));
}
