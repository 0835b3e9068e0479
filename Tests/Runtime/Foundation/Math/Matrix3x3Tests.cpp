/*
 * Checks Matrix3x3f against hand-computed values and against the quaternion conversion. The
 * constructor takes its values row by row while operator[] walks the columns, and the expectations
 * rely on both. The inverse tests also fix the failure contract: a singular matrix returns false
 * and is overwritten with zeros.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Foundation/Math/Matrix3x3.h"
#include "Runtime/Foundation/Math/RotationConversions.h"
#include "Tests/Runtime/Foundation/Math/MathTestHelpers.h"

TEST(Matrix3x3, ConstantsAndElementOrder)
{
    const Matrix3x3f m(1, 2, 3, 4, 5, 6, 7, 8, 9); // rows
    EXPECT_EQ(m[1], 4.0f); // row 1, column 0
    EXPECT_EQ(m[3], 2.0f); // row 0, column 1
    EXPECT_EQ(m.Get(2, 1), 8.0f);
    for (int i = 0; i < 9; ++i)
    {
        // In a 3x3 matrix the diagonal sits at indices 0, 4 and 8, the multiples of 4.
        EXPECT_EQ(Matrix3x3f::identity[i], i % 4 == 0 ? 1.0f : 0.0f);
        EXPECT_EQ(Matrix3x3f::zero[i], 0.0f);
    }
}

TEST(Matrix3x3, ProductAppliesRightOperandFirst)
{
    Matrix3x3f rotateZ, rotateX;
    rotateZ.SetAxisAngle(Vector3f::zAxis, kPI * 0.5f);
    rotateX.SetAxisAngle(Vector3f::xAxis, kPI * 0.5f);
    Matrix3x3f combined = rotateX;
    combined *= rotateZ;
    // x → y (about z), then y → z (about x).
    EXPECT_TRUE(VectorsNear(combined.MultiplyVector3(Vector3f::xAxis), Vector3f::zAxis, 1e-6f));
}

TEST(Matrix3x3, AxisAngleMatchesQuaternionRotation)
{
    MathRandom random(4);
    for (int i = 0; i < 20; ++i)
    {
        const Vector3f axis = Normalize(random.Vector());
        const float angle = random.Range(-3.0f, 3.0f);
        Matrix3x3f m;
        m.SetAxisAngle(axis, angle);
        // A quaternion holds the sine and cosine of half the angle, so both are taken at angle *
        // 0.5.
        const float s = std::sin(angle * 0.5f);
        const Quaternionf q(axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5f));
        Matrix3x3f expected;
        QuaternionToMatrix(q, expected);
        EXPECT_TRUE(MatricesNear(m, expected, 1e-5f));
    }
}

TEST(Matrix3x3, InvertAndInvertTranspose)
{
    const Matrix3x3f m(2, 0, 1, 1, 3, 0, 0, 1, 4);
    Matrix3x3f inverse = m;
    ASSERT_TRUE(inverse.Invert());
    EXPECT_TRUE(MatricesNear(m * inverse, Matrix3x3f::identity, 1e-6f));

    Matrix3x3f normalMatrix = m;
    ASSERT_TRUE(normalMatrix.InvertTranspose());
    Matrix3x3f expected = inverse;
    expected.Transpose();
    // Epsilon 0: InvertTranspose has to give the very values that Invert followed by Transpose
    // gives.
    EXPECT_TRUE(MatricesNear(normalMatrix, expected, 0.0f));
    // Along row 0: 2 * (3*4 - 0*1) + 1 * (1*1 - 3*0) = 24 + 1 = 25.
    EXPECT_FLOAT_EQ(m.GetDeterminant(), 25.0f);
}

TEST(Matrix3x3, SingularInverseLeavesZeros)
{
    // Row 1 is twice row 0, so the determinant is 0.
    Matrix3x3f singular(1, 2, 3, 2, 4, 6, 0, 1, 1);
    EXPECT_FALSE(singular.Invert());
    EXPECT_TRUE(MatricesNear(singular, Matrix3x3f::zero, 0.0f));

    Matrix3x3f zeroColumn(1, 0, 3, 2, 0, 6, 5, 0, 1);
    EXPECT_FALSE(zeroColumn.InvertTranspose());
    EXPECT_TRUE(MatricesNear(zeroColumn, Matrix3x3f::zero, 0.0f));
}
