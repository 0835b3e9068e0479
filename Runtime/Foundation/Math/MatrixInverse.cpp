#include <cmath>
#include <utility>

#include "Runtime/Foundation/Math/Matrix4x4.h"

// A NaN or infinite element would slip past the singularity tests and come back as a "successful"
// inverse full of NaN; such input is answered like a singular matrix.
static bool AllFinite(const Matrix4x4f& m, int rowCount)
{
    for (int column = 0; column < 4; ++column)
    {
        for (int row = 0; row < rowCount; ++row)
        {
            if (!std::isfinite(m.Get(row, column)))
                return false;
        }
    }
    return true;
}

// 1. For each column k, pick the unused row with the largest |entry| as pivot.
// 2. A pivot of exactly 0 means singular: zeros and false.
// 3. Eliminate column k below the pivot; then divide each row by its pivot and back-substitute.
// 4. The right half of the 4×8 augmented matrix, row by row, is the inverse.
bool InvertMatrixGaussJordan(const Matrix4x4f& in, Matrix4x4f& out)
{
    if (!AllFinite(in, 4))
    {
        out.SetZero();
        return false;
    }

    float augmented[4][8];
    float* rows[4] = {augmented[0], augmented[1], augmented[2], augmented[3]};
    for (int row = 0; row < 4; ++row)
    {
        for (int column = 0; column < 4; ++column)
        {
            rows[row][column] = in.Get(row, column);
            rows[row][column + 4] = row == column ? 1.0f : 0.0f;
        }
    }

    for (int k = 0; k < 4; ++k)
    {
        int pivot = k;
        for (int row = k + 1; row < 4; ++row)
        {
            if (std::fabs(rows[row][k]) > std::fabs(rows[pivot][k]))
                pivot = row;
        }
        std::swap(rows[pivot], rows[k]);
        if (rows[k][k] == 0.0f)
        {
            out.SetZero();
            return false;
        }

        for (int row = k + 1; row < 4; ++row)
        {
            float factor = rows[row][k] / rows[k][k];
            for (int column = k + 1; column < 4; ++column)
                rows[row][column] -= factor * rows[k][column];
            for (int column = 4; column < 8; ++column)
            {
                if (rows[k][column] != 0.0f)
                    rows[row][column] -= factor * rows[k][column];
            }
        }
    }

    for (int k = 3; k >= 0; --k)
    {
        float inversePivot = 1.0f / rows[k][k];
        for (int column = 4; column < 8; ++column)
            rows[k][column] *= inversePivot;
        for (int row = 0; row < k; ++row)
        {
            float factor = rows[row][k];
            for (int column = 4; column < 8; ++column)
                rows[row][column] -= factor * rows[k][column];
        }
    }

    for (int row = 0; row < 4; ++row)
    {
        for (int column = 0; column < 4; ++column)
            out.Get(row, column) = rows[row][column + 4];
    }
    return true;
}

// 1. det of the 3×3, with the non-negative and the negative triple products summed apart.
// 2. det² (in double) below 1e-25: zeros and false.
// 3. Otherwise the adjugate over det, translation −(inverse · t), row 3 (0, 0, 0, 1).
bool InvertAffine(const Matrix4x4f& in, Matrix4x4f& out)
{
    const float m00 = in.Get(0, 0), m01 = in.Get(0, 1), m02 = in.Get(0, 2);
    const float m10 = in.Get(1, 0), m11 = in.Get(1, 1), m12 = in.Get(1, 2);
    const float m20 = in.Get(2, 0), m21 = in.Get(2, 1), m22 = in.Get(2, 2);
    const Vector3f translation = in.GetPosition();

    const float products[6] = {m00 * m11 * m22, m10 * m21 * m02, m20 * m01 * m12,
                               -m20 * m11 * m02, -m10 * m01 * m22, -m00 * m21 * m12};
    float positive = 0.0f, negative = 0.0f;
    for (float product : products)
    {
        if (product >= 0.0f)
            positive += product;
        else
            negative += product;
    }
    const float det = positive + negative;

    const double detSquared = double(det) * double(det);
    if (!(detSquared >= 1e-25) || !AllFinite(in, 3))
    {
        out.SetZero();
        return false;
    }

    const float inverseDet = 1.0f / det;
    Matrix4x4f result;
    result.Get(0, 0) = (m11 * m22 - m21 * m12) * inverseDet;
    result.Get(1, 0) = -(m10 * m22 - m20 * m12) * inverseDet;
    result.Get(2, 0) = (m10 * m21 - m20 * m11) * inverseDet;
    result.Get(0, 1) = -(m01 * m22 - m21 * m02) * inverseDet;
    result.Get(1, 1) = (m00 * m22 - m20 * m02) * inverseDet;
    result.Get(2, 1) = -(m00 * m21 - m20 * m01) * inverseDet;
    result.Get(0, 2) = (m01 * m12 - m11 * m02) * inverseDet;
    result.Get(1, 2) = -(m00 * m12 - m10 * m02) * inverseDet;
    result.Get(2, 2) = (m00 * m11 - m10 * m01) * inverseDet;
    result.Get(3, 0) = 0.0f;
    result.Get(3, 1) = 0.0f;
    result.Get(3, 2) = 0.0f;
    result.SetColumn(3, Vector4f(-result.MultiplyVector3(translation), 1.0f));
    out = result;
    return true;
}
