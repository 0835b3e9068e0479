/*
 * Checks the conversions between Euler angles, quaternions and matrices, and the look and from-to
 * rotations. The expected Euler results are built from single-axis matrices using a table of the
 * axes in the order they are applied, and the round trips then feed one conversion into its
 * inverse. Angles are in radians. Rotations are compared as matrices, by their effect on vectors
 * or with SameRotation, because a quaternion and its negation are equivalent and several Euler
 * triples can describe one rotation. The degenerate cases fix what each function returns and
 * whether its output is written.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Foundation/Math/RotationConversions.h"
#include "Tests/Runtime/Foundation/Math/MathTestHelpers.h"

namespace
{
const RotationOrder kAllOrders[] = {kOrderXYZ, kOrderXZY, kOrderYZX, kOrderYXZ, kOrderZXY, kOrderZYX};

// The axis rotation named by axis index (0 x, 1 y, 2 z).
Matrix3x3f AxisRotation(int axis, float angle)
{
    Matrix3x3f m;
    // Goes through SetAxisAngle, so the expected values do not depend on the Euler code under
    // test.
    m.SetAxisAngle(axis == 0 ? Vector3f::xAxis : (axis == 1 ? Vector3f::yAxis : Vector3f::zAxis), angle);
    return m;
}

// First-applied to last-applied axis of each order.
const int kAppliedAxes[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 2, 0}, {1, 0, 2}, {2, 0, 1}, {2, 1, 0}};
} // namespace

TEST(EulerConversions, EachOrderAppliesItsAxesInTurn)
{
    MathRandom random(17);
    for (RotationOrder order : kAllOrders)
    {
        const Vector3f angles = random.Vector(1.2f);
        // The enum value is used as the row index, so the rows of the table must follow the
        // numbering of RotationOrder. For kOrderZXY the row is {2, 0, 1}, and the expected matrix
        // is Y * X * Z.
        const int* axes = kAppliedAxes[order];
        // Applied first means rightmost in the matrix product.
        const Matrix3x3f expected = AxisRotation(axes[2], angles[axes[2]]) * AxisRotation(axes[1], angles[axes[1]]) *
                                    AxisRotation(axes[0], angles[axes[0]]);
        Matrix3x3f actual;
        QuaternionToMatrix(EulerToQuaternion(angles, order), actual);
        EXPECT_TRUE(MatricesNear(actual, expected, 1e-5f)) << "order " << order;
    }
}

TEST(EulerConversions, EulerToMatrixIsTheDefaultOrder)
{
    MathRandom random(18);
    for (int i = 0; i < 10; ++i)
    {
        // Up to 3 radians, so the middle angle also goes beyond a quarter turn, where the
        // conversion back would choose a different triple.
        const Vector3f angles = random.Vector(3.0f);
        Matrix3x3f fromQuaternion;
        QuaternionToMatrix(EulerToQuaternion(angles, kOrderZXY), fromQuaternion);
        EXPECT_TRUE(MatricesNear(EulerToMatrix(angles), fromQuaternion, 1e-5f));
    }
}

TEST(EulerConversions, RoundTripGivesTheSameRotation)
{
    MathRandom random(19);
    for (RotationOrder order : kAllOrders)
    {
        for (int i = 0; i < 50; ++i)
        {
            const Quaternionf q = random.Rotation();
            const Vector3f euler = QuaternionToEuler(q, order);
            // The angles themselves are not compared with anything: it is enough that they rebuild
            // the same rotation.
            EXPECT_TRUE(SameRotation(EulerToQuaternion(euler, order), q, 2e-5f)) << "order " << order;
        }
    }
}

TEST(EulerConversions, GimbalLockZeroesTheFirstAppliedAngle)
{
    // The asin angle of each order is its middle axis.
    for (RotationOrder order : kAllOrders)
    {
        const int* axes = kAppliedAxes[order];
        for (float middle : {kPI * 0.5f, -kPI * 0.5f})
        {
            Vector3f angles(0.0f, 0.0f, 0.0f);
            // With the middle angle at a quarter turn the first and last axes line up, and only a
            // combination of their angles is fixed. The conversion puts all of it in the last
            // angle. For kOrderXYZ and +90 degrees, 0.7 about x and -0.4 about z come back as 0
            // and -1.1; for -90 degrees the last angle is 0.3.
            angles[axes[0]] = 0.7f;
            angles[axes[1]] = middle;
            angles[axes[2]] = -0.4f;
            const Quaternionf q = EulerToQuaternion(angles, order);
            const Vector3f euler = QuaternionToEuler(q, order);
            EXPECT_EQ(euler[axes[0]], 0.0f) << "order " << order;
            // The tolerance is wide because asin is steep near 1: an error of 1e-6 in the sine
            // already moves the angle by about 1.4e-3.
            EXPECT_NEAR(euler[axes[1]], middle, 2e-3f) << "order " << order;
            EXPECT_TRUE(SameRotation(EulerToQuaternion(euler, order), q, 1e-3f)) << "order " << order << " middle " << middle;
        }
    }
}

TEST(EulerConversions, UnknownOrderGivesIdentityAndZeros)
{
    EXPECT_EQ(EulerToQuaternion(Vector3f(1, 2, 3), RotationOrder(9)), Quaternionf::identity);
    // The input is a real rotation, 120 degrees about (1, 1, 1), so the zeros can come only from
    // the unknown order.
    EXPECT_EQ(QuaternionToEuler(Quaternionf(0.5f, 0.5f, 0.5f, 0.5f), RotationOrder(-1)), Vector3f::zero);
}

TEST(QuaternionMatrix, MatrixRotatesLikeTheQuaternion)
{
    MathRandom random(23);
    for (int i = 0; i < 20; ++i)
    {
        const Quaternionf q = random.Rotation();
        const Vector3f v = random.Vector();
        Matrix3x3f m3;
        QuaternionToMatrix(q, m3);
        EXPECT_TRUE(VectorsNear(m3.MultiplyVector3(v), RotateVectorByQuat(q, v), 1e-4f));

        Matrix4x4f m4;
        QuaternionToMatrix(q, m4);
        // The 3x3 and 4x4 overloads must produce identical elements, not just close ones.
        EXPECT_TRUE(MatricesNear(Matrix3x3f(m4), m3, 0.0f));
        EXPECT_TRUE(CompareApproximately(m4.GetRow(3), Vector4f(0, 0, 0, 1), 0.0f));
        EXPECT_TRUE(CompareApproximately(m4.GetColumn(3), Vector4f(0, 0, 0, 1), 0.0f));

        // Both branches of the conversion back (positive trace and largest diagonal) are hit.
        Quaternionf back;
        MatrixToQuaternion(m3, back);
        EXPECT_TRUE(SameRotation(back, q, 1e-5f));
        MatrixToQuaternion(m4, back);
        EXPECT_TRUE(SameRotation(back, q, 1e-5f));
    }

    // A half turn has w = 0 and a matrix trace of -1, so these take the largest-diagonal branch,
    // with x, y and z as the largest in turn. The sign of the result is free, hence SameRotation.
    const Quaternionf halfTurns[] = {Quaternionf(1, 0, 0, 0), Quaternionf(0, 1, 0, 0), Quaternionf(0, 0, 1, 0)};
    for (const Quaternionf& q : halfTurns)
    {
        Matrix3x3f m;
        QuaternionToMatrix(q, m);
        Quaternionf back;
        MatrixToQuaternion(m, back);
        EXPECT_TRUE(SameRotation(back, q, 1e-6f));
    }
}

TEST(LookRotation, BuildsBasisFromForwardAndUp)
{
    Matrix3x3f m;
    // Forward has length 5 and still gives a pure rotation, so the inputs need not be unit
    // vectors.
    ASSERT_TRUE(LookRotationToMatrix(Vector3f(0, 0, 5), Vector3f(0, 1, 0), m));
    EXPECT_TRUE(MatricesNear(m, Matrix3x3f::identity, 1e-6f));

    ASSERT_TRUE(LookRotationToMatrix(Vector3f(1, 0, 0), Vector3f(0, 3, 0), m));
    // Column 0 is up × forward: (0, 1, 0) × (1, 0, 0) = (0, 0, -1). Column 1 is up and column 2 is
    // forward.
    EXPECT_TRUE(VectorsNear(m.GetColumn(0), Vector3f(0, 0, -1), 1e-6f));
    EXPECT_TRUE(VectorsNear(m.GetColumn(1), Vector3f(0, 1, 0), 1e-6f));
    EXPECT_TRUE(VectorsNear(m.GetColumn(2), Vector3f(1, 0, 0), 1e-6f));

    Quaternionf q;
    ASSERT_TRUE(QuaternionFromLookDirection(Vector3f(1, 0, 0), Vector3f(0, 1, 0), q));
    EXPECT_TRUE(VectorsNear(RotateVectorByQuat(q, Vector3f::zAxis), Vector3f::xAxis, 1e-6f));
}

TEST(LookRotation, DegenerateInputGivesIdentityAndFalse)
{
    struct Case
    {
        Vector3f forward;
        Vector3f up;
    };
    // Each case lacks a usable direction: a zero or very short forward, a forward along up, or a
    // zero up.
    const Case cases[] = {
        {Vector3f(0, 0, 0), Vector3f(0, 1, 0)},
        {Vector3f(0, 1e-6f, 0), Vector3f(0, 1, 0)},
        {Vector3f(0, 2, 0), Vector3f(0, 1, 0)}, // forward parallel to up
        {Vector3f(0, 0, 1), Vector3f(0, 0, 0)},
    };
    for (const Case& c : cases)
    {
        // Filled with other values first, so the identity must come from the failing call.
        Matrix3x3f m(1, 2, 3, 4, 5, 6, 7, 8, 9);
        EXPECT_FALSE(LookRotationToMatrix(c.forward, c.up, m));
        EXPECT_TRUE(MatricesNear(m, Matrix3x3f::identity, 0.0f));

        Quaternionf q(0.1f, 0.2f, 0.3f, 0.4f);
        EXPECT_FALSE(QuaternionFromLookDirection(c.forward, c.up, q));
        // Unlike the matrix version, which writes identity, the quaternion version leaves its
        // output untouched on failure. A caller that ignores the result keeps the old rotation.
        EXPECT_EQ(q, Quaternionf(0.1f, 0.2f, 0.3f, 0.4f));
    }
}

TEST(FromToRotation, RotatesFromOntoTo)
{
    MathRandom random(29);
    for (int i = 0; i < 30; ++i)
    {
        const Vector3f from = Normalize(random.Vector());
        const Vector3f to = Normalize(random.Vector());
        Matrix3x3f m;
        // The matrix version is given unit vectors. The quaternion version below gets lengths 3
        // and 0.5 and must give the same direction.
        FromToRotation(from, to, m);
        EXPECT_TRUE(VectorsNear(m.MultiplyVector3(from), to, 1e-5f));
        // A determinant of 1 rules out a reflection, which could also carry from onto to.
        EXPECT_NEAR(m.GetDeterminant(), 1.0f, 1e-5f);

        const Quaternionf q = FromToQuaternion(from * 3.0f, to * 0.5f);
        EXPECT_TRUE(VectorsNear(RotateVectorByQuat(q, from), to, 1e-5f));
    }
}

TEST(FromToRotation, SameAndOppositeVectors)
{
    Matrix3x3f m;
    FromToRotation(Vector3f(0, 1, 0), Vector3f(0, 1, 0), m);
    EXPECT_TRUE(MatricesNear(m, Matrix3x3f::identity, 0.0f));

    // x onto −x: the perpendicular falls back to from × (0, 1, 0): a half turn about y.
    FromToRotation(Vector3f(1, 0, 0), Vector3f(-1, 0, 0), m);
    // The half turn about y flips x and z and keeps y.
    EXPECT_TRUE(MatricesNear(m, Matrix3x3f(-1, 0, 0, 0, 1, 0, 0, 0, -1), 1e-6f));

    // For opposite vectors any perpendicular axis will do, so the test checks the mapped vector
    // and the determinant and not a particular matrix.
    const Vector3f from = Normalize(Vector3f(1, 2, 3));
    FromToRotation(from, -from, m);
    EXPECT_TRUE(VectorsNear(m.MultiplyVector3(from), -from, 1e-5f));
    EXPECT_NEAR(m.GetDeterminant(), 1.0f, 1e-5f);
}

TEST(FromToRotation, ShortVectorsGiveIdentityQuaternion)
{
    // A vector of length 0 or 1e-6 gives no reliable direction. Both argument positions are
    // covered, and the result is identity and not NaN.
    EXPECT_EQ(FromToQuaternion(Vector3f(0, 0, 0), Vector3f(1, 0, 0)), Quaternionf::identity);
    EXPECT_EQ(FromToQuaternion(Vector3f(1, 0, 0), Vector3f(0, 1e-6f, 0)), Quaternionf::identity);
}
